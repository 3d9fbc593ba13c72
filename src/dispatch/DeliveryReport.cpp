/*
 * Keeps the outcome of each recipient of a send and writes it as a CSV report and as a batch file
 * of the rows not sent. Rows are added, marked, and then declared final through settleBefore; once
 * enough are final, spillSettled turns them into finished text in two temporary files and frees
 * their memory. Writing gives the head, the spilled text and then the rows still held, so the row
 * order is kept. Row numbers count from the start of the send: base_ rows have left memory, so row
 * n is rows_[n - base_].
 */
#include "dispatch/DeliveryReport.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/CodePage.h"
#include "common/Files.h"

namespace dispatch {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCsvHeader = "linha;telefone;envio;situacao;detalhe";
constexpr std::size_t kCopyChunk = 64 * 1024;

void count(DeliveryCounts& counts, Situacao situacao) {
    switch (situacao) {
        case Situacao::Gravado: ++counts.gravado; break;
        case Situacao::NaoGravado: ++counts.naoGravado; break;
        case Situacao::Incerto: ++counts.incerto; break;
        case Situacao::Bloqueado: ++counts.bloqueado; break;
    }
}

// fwrite works through a buffer, so a full disk may show only later, at the fflush in copySpill.
bool writeAll(std::FILE* file, std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// A spreadsheet evaluates a cell that starts like a formula; the apostrophe makes it text.
bool looksLikeFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A spreadsheet reads ';', '"' and line breaks inside a field only when it is quoted.
std::string csvField(std::string_view cp1252) {
    std::string utf8 = codepage::toUtf8(cp1252);
    // Done before the quoting, so the apostrophe lands inside the quotes: =1;2 becomes "'=1;2". A
    // phone starting with '+' gets one too.
    if (looksLikeFormula(utf8)) utf8.insert(utf8.begin(), '\'');
    if (utf8.find_first_of(";\"\r\n") == std::string::npos) return utf8;
    std::string quoted = "\"";
    for (const char c : utf8) {
        // A quote within a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace

const char* situacaoText(Situacao situacao) {
    switch (situacao) {
        case Situacao::Gravado: return "gravado";
        case Situacao::NaoGravado: return "nao_gravado";
        case Situacao::Incerto: return "incerto";
        case Situacao::Bloqueado: return "bloqueado";
    }
    return "nao_gravado";
}

// The limit is at least 1: with 0, settleBefore would try to spill even with nothing settled, as 0
// >= 0 holds. Without an opener the spill goes to ordinary temporary files.
DeliveryReport::DeliveryReport(std::size_t settledRowsInMemory, SpillOpener openSpill)
    : settledRowsInMemory_(std::max<std::size_t>(settledRowsInMemory, 1)),
      openSpill_(openSpill ? std::move(openSpill) : SpillOpener([] { return common::openTemporaryFile(); })) {}

// Has to be called before writePendentes, which puts both lines on top; the CSV uses neither.
void DeliveryReport::setHeader(std::string layoutLabel, std::string messageTemplate) {
    layoutLabel_ = std::move(layoutLabel);
    messageTemplate_ = std::move(messageTemplate);
}

// Rows hold an index into texts_ instead of their own copy of a text. Entries are not removed,
// even when rows spill, so an index stays valid.
std::uint32_t DeliveryReport::intern(std::string_view text) {
    // The few common values are among the last ones used; a rare one may be kept twice.
    constexpr std::size_t kLooked = 16;
    const std::size_t stop = texts_.size() > kLooked ? texts_.size() - kLooked : 0;
    // The comparison comes before the step down, so with 20 entries this looks at 19 down to 4.
    for (std::size_t i = texts_.size(); i-- > stop;)
        if (texts_[i] == text) return static_cast<std::uint32_t>(i);
    texts_.emplace_back(text);
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

// The line and right behind it the phone go to the end of text_, so one offset and two sizes find
// both: a 30-byte line at 100 puts its phone at 130. The number returned also counts the rows
// already spilled.
std::size_t DeliveryReport::add(std::int64_t linha, std::string_view telefone, std::string_view envio,
                                std::string_view line) {
    StoredRow row;
    row.linha = linha;
    row.textAt = text_.size();
    row.lineSize = static_cast<std::uint32_t>(line.size());
    row.telefoneSize = static_cast<std::uint32_t>(telefone.size());
    text_ += line;
    text_ += telefone;
    row.envio = intern(envio);
    row.detalhe = intern(kNotSent);
    rows_.push_back(row);
    return size() - 1;
}

// A row below base_ exists only as written text and can no longer change; at() throws for a number
// past the end.
DeliveryReport::StoredRow& DeliveryReport::stored(std::size_t row) {
    if (row < base_) throw std::logic_error("delivery report: a settled row changed");
    return rows_.at(row - base_);
}

void DeliveryReport::setEnvio(std::size_t row, std::string_view envio) {
    stored(row).envio = intern(envio);
}

// A row marked Gravado carries no detail, so whatever text is passed with it is dropped.
void DeliveryReport::mark(std::size_t row, Situacao situacao, std::string_view detalhe) {
    StoredRow& target = stored(row);
    target.situacao = situacao;
    target.detalhe = intern(situacao == Situacao::Gravado ? std::string_view() : detalhe);
}

DeliveryRow DeliveryReport::row(std::size_t index) const {
    if (index < base_) throw std::out_of_range("delivery report: row already written out");
    const StoredRow& stored = rows_.at(index - base_);
    return DeliveryRow{stored.linha,         text_.substr(stored.textAt + stored.lineSize, stored.telefoneSize),
                       texts_[stored.envio], text_.substr(stored.textAt, stored.lineSize),
                       stored.situacao,      texts_[stored.detalhe]};
}

// Spilled rows are final and were counted as they left; those in memory are counted anew on each
// call, as mark may still change them.
DeliveryCounts DeliveryReport::counts() const {
    DeliveryCounts counts = spilledCounts_;
    for (const StoredRow& row : rows_) count(counts, row.situacao);
    return counts;
}

void DeliveryReport::appendCsvRow(std::string& out, const StoredRow& row) const {
    out += std::to_string(row.linha);
    out += ';';
    out += csvField(std::string_view(text_).substr(row.textAt + row.lineSize, row.telefoneSize));
    out += ';';
    out += csvField(texts_[row.envio]);
    out += ';';
    out += situacaoText(row.situacao);
    out += ';';
    out += csvField(texts_[row.detalhe]);
    out += kLineEnd;
}

// Declares all rows below this number final. The mark only moves up and stops at the rows there
// are: with 10 rows, 25 sets it to 10 and a later 4 changes nothing. With base_ at 1000 and a
// limit of 500, the spill starts when the mark reaches 1500.
void DeliveryReport::settleBefore(std::size_t row) {
    settled_ = std::max(settled_, std::min(row, size()));
    if (settled_ - base_ >= settledRowsInMemory_) spillSettled();
}

void DeliveryReport::spillSettled() {
    if (spillFailed_) return;
    if (!csvSpill_) {
        // Unnamed (unlinked at once) and owner-only: nothing of it outlives the process.
        csvSpill_.reset(openSpill_());
        pendentesSpill_.reset(openSpill_());
        if (!csvSpill_ || !pendentesSpill_) {
            // No room for spill files: the rows stay in memory, as for a short send.
            csvSpill_.reset();
            pendentesSpill_.reset();
            // The largest possible limit is out of reach, so no later call tries to open the files
            // again.
            settledRowsInMemory_ = static_cast<std::size_t>(-1);
            return;
        }
    }
    const std::size_t leaving = settled_ - base_;
    std::string csv;
    std::string pendentes;
    // The text is made before text_ is cut below. Each row goes to the CSV, while
    // appendPendentesRow adds only those not sent.
    for (std::size_t i = 0; i < leaving; ++i) {
        const StoredRow& row = rows_[i];
        appendCsvRow(csv, row);
        appendPendentesRow(pendentes, row);
        count(spilledCounts_, row.situacao);
    }
    // The rows leave memory even when this write fails, so the report can no longer be whole:
    // writeFile then throws, while the counts stay right.
    if (!writeAll(csvSpill_.get(), csv) || !writeAll(pendentesSpill_.get(), pendentes)) spillFailed_ = true;

    // Read before the erase, while rows_[leaving] is still the first row to stay. If its text
    // starts at 5000, then 5000 bytes are cut and each remaining offset drops by 5000; when no row
    // stays, all the text goes.
    const std::uint64_t keptFrom = leaving < rows_.size() ? rows_[leaving].textAt : text_.size();
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(leaving));
    text_.erase(0, keptFrom);
    for (StoredRow& row : rows_) row.textAt -= keptFrom;
    base_ += leaving;
}

void DeliveryReport::copySpill(std::FILE* file, const Sink& out) {
    if (file == nullptr) return;
    // A C stream needs a flush or a seek between writing and reading, and the flush also brings
    // out a write error held back by the buffer.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        throw std::runtime_error("nao foi possivel ler o arquivo temporario do relatorio");
    std::string chunk(kCopyChunk, '\0');
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got > 0) out(std::string_view(chunk.data(), got));
        if (got < chunk.size()) break;
    }
    // A short read means either the end or an error, and ferror tells which. The position is put
    // back before throwing.
    const bool failed = std::ferror(file) != 0;
    std::fseek(file, 0, SEEK_END);  // later rows are appended
    if (failed) throw std::runtime_error("nao foi possivel ler o arquivo temporario do relatorio");
}

// Pieces reach the sink in file order, and rows are gathered to about 64 KiB before each call. The
// last piece may be empty.
void DeliveryReport::writeFile(const Sink& out, std::string head, std::FILE* spill, AppendRow appendRow) const {
    if (spillFailed_) throw std::runtime_error("nao foi possivel gravar o arquivo temporario do relatorio");
    out(head);
    copySpill(spill, out);
    std::string text;
    for (const StoredRow& row : rows_) {
        (this->*appendRow)(text, row);
        if (text.size() >= kCopyChunk) {
            out(text);
            text.clear();
        }
    }
    out(text);
}

void DeliveryReport::writeCsv(const Sink& out) const {
    // The mark tells a spreadsheet that the file is UTF-8, which is what csvField produces.
    std::string head(kByteOrderMark);
    head += kCsvHeader;
    head += kLineEnd;
    writeFile(out, std::move(head), csvSpill_.get(), &DeliveryReport::appendCsvRow);
}

bool DeliveryReport::hasPendentes() const {
    if (spilledCounts_.naoGravado > 0) return true;
    for (const StoredRow& row : rows_)
        if (row.situacao == Situacao::NaoGravado) return true;
    return false;
}

// The recipient line goes out byte for byte as it was added, not converted as in the CSV.
// Uncertain and blocked rows stay out.
void DeliveryReport::appendPendentesRow(std::string& out, const StoredRow& row) const {
    if (row.situacao != Situacao::NaoGravado) return;
    out.append(text_, row.textAt, row.lineSize);
    out += kLineEnd;
}

// With the label and the template as its first two lines, the result has the layout of a batch
// file.
void DeliveryReport::writePendentes(const Sink& out) const {
    std::string head = layoutLabel_;
    head += kLineEnd;
    head += messageTemplate_;
    head += kLineEnd;
    writeFile(out, std::move(head), pendentesSpill_.get(), &DeliveryReport::appendPendentesRow);
}

// Holds the whole report in memory; a sink given to writeCsv avoids that.
std::string DeliveryReport::csvText() const {
    std::string text;
    writeCsv([&text](std::string_view piece) { text += piece; });
    return text;
}

std::string DeliveryReport::pendentesText() const {
    std::string text;
    writePendentes([&text](std::string_view piece) { text += piece; });
    return text;
}

}  // namespace dispatch
