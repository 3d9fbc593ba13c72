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
// Room the text arena may keep beyond twice what it holds before it gives it back.
constexpr std::size_t kTextSlack = 16 * 1024 * 1024;

void count(DeliveryCounts& counts, Situacao situacao) {
    switch (situacao) {
        case Situacao::Gravado: ++counts.gravado; break;
        case Situacao::NaoGravado: ++counts.naoGravado; break;
        case Situacao::Incerto: ++counts.incerto; break;
        case Situacao::Bloqueado: ++counts.bloqueado; break;
    }
}

bool writeAll(std::FILE* file, std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// A spreadsheet evaluates a cell that starts like a formula; the apostrophe makes it text.
bool looksLikeFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A spreadsheet reads ';', '"' and line breaks inside a field only when it is quoted.
std::string csvField(std::string_view cp1252) {
    std::string utf8 = codepage::toUtf8(common::Cp1252View(cp1252)).bytes();
    if (looksLikeFormula(utf8)) utf8.insert(utf8.begin(), '\'');
    if (utf8.find_first_of(";\"\r\n") == std::string::npos) return utf8;
    std::string quoted = "\"";
    for (const char c : utf8) {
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

DeliveryReport::DeliveryReport(std::size_t settledRowsInMemory, SpillOpener openSpill, std::size_t sharedDetailTexts)
    : sharedDetailTexts_(std::max<std::size_t>(sharedDetailTexts, 1)),
      settledRowsInMemory_(std::max<std::size_t>(settledRowsInMemory, 1)),
      openSpill_(openSpill ? std::move(openSpill) : SpillOpener([] { return common::openTemporaryFile(); })) {}

void DeliveryReport::setHeader(std::string layoutLabel, std::string messageTemplate) {
    layoutLabel_ = std::move(layoutLabel);
    messageTemplate_ = std::move(messageTemplate);
}

std::uint32_t DeliveryReport::intern(std::string_view text) {
    // The few common values are among the last ones used; a rare one may be kept twice.
    constexpr std::size_t kLooked = 16;
    const std::size_t stop = texts_.size() > kLooked ? texts_.size() - kLooked : 0;
    for (std::size_t i = texts_.size(); i-- > stop;)
        if (texts_[i] == text) return static_cast<std::uint32_t>(i);
    texts_.emplace_back(text);
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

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
    setDetail(row, kNotSent);
    rows_.push_back(row);
    return size() - 1;
}

void DeliveryReport::setDetail(StoredRow& row, std::string_view text) {
    if (row.detalhe == kOwnDetail) unusedText_ += row.detalheSize;
    row.detalheSize = static_cast<std::uint32_t>(text.size());
    // Most rows of a send share the text of the row before them.
    if (lastDetail_ < details_.size() && details_[lastDetail_] == text) {
        row.detalhe = lastDetail_;
        return;
    }
    if (const auto found = detailIndex_.find(text); found != detailIndex_.end()) {
        row.detalhe = lastDetail_ = found->second;
        return;
    }
    if (details_.size() < sharedDetailTexts_) {
        row.detalhe = lastDetail_ = static_cast<std::uint32_t>(details_.size());
        details_.emplace_back(text);
        detailIndex_.emplace(details_.back(), row.detalhe);
        return;
    }
    // Every row its own message (a server that names the value it refused): the text goes
    // with the row, and so out of memory with it.
    row.detalhe = kOwnDetail;
    row.detalheAt = text_.size();
    text_ += text;
}

std::string_view DeliveryReport::detailOf(const StoredRow& row) const {
    if (row.detalhe != kOwnDetail) return details_[row.detalhe];
    return std::string_view(text_).substr(row.detalheAt, row.detalheSize);
}

DeliveryReport::StoredRow& DeliveryReport::stored(std::size_t row) {
    if (row < base_) throw std::logic_error("delivery report: a settled row changed");
    return rows_.at(row - base_);
}

void DeliveryReport::setEnvio(std::size_t row, std::string_view envio) {
    stored(row).envio = intern(envio);
}

void DeliveryReport::mark(std::size_t row, Situacao situacao, std::string_view detalhe) {
    StoredRow& target = stored(row);
    target.situacao = situacao;
    setDetail(target, situacao == Situacao::Gravado ? std::string_view() : detalhe);
}

DeliveryRow DeliveryReport::row(std::size_t index) const {
    if (index < base_) throw std::out_of_range("delivery report: row already written out");
    const StoredRow& stored = rows_.at(index - base_);
    return DeliveryRow{stored.linha,         text_.substr(stored.textAt + stored.lineSize, stored.telefoneSize),
                       texts_[stored.envio], text_.substr(stored.textAt, stored.lineSize),
                       stored.situacao,      std::string(detailOf(stored))};
}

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
    out += csvField(detailOf(row));
    out += kLineEnd;
}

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
            settledRowsInMemory_ = static_cast<std::size_t>(-1);
            return;
        }
    }
    const std::size_t leaving = settled_ - base_;
    std::string csv;
    std::string pendentes;
    for (std::size_t i = 0; i < leaving; ++i) {
        const StoredRow& row = rows_[i];
        appendCsvRow(csv, row);
        appendPendentesRow(pendentes, row);
        count(spilledCounts_, row.situacao);
    }
    if (!writeAll(csvSpill_.get(), csv) || !writeAll(pendentesSpill_.get(), pendentes)) spillFailed_ = true;

    const std::uint64_t keptFrom = leaving < rows_.size() ? rows_[leaving].textAt : text_.size();
    // Own details of leaving rows written after keptFrom (a later mark) stay in text_ unused.
    for (std::size_t i = 0; i < leaving; ++i)
        if (rows_[i].detalhe == kOwnDetail && rows_[i].detalheAt >= keptFrom) unusedText_ += rows_[i].detalheSize;
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(leaving));
    text_.erase(0, keptFrom);
    unusedText_ = std::min<std::uint64_t>(unusedText_, text_.size());
    for (StoredRow& row : rows_) {
        row.textAt -= keptFrom;
        if (row.detalhe == kOwnDetail) row.detalheAt -= keptFrom;
    }
    base_ += leaving;
    // A send that held all its rows (the scheduled one) gives their room back as they leave.
    if (rows_.capacity() > 2 * rows_.size() + settledRowsInMemory_) rows_.shrink_to_fit();
    if (text_.capacity() > 2 * text_.size() + kTextSlack) text_.shrink_to_fit();
    // The shared texts may now serve no row in memory, the arena may be mostly unused. A
    // full set still in use waits until as many rows as memory holds have left, so a send
    // that keeps all its rows in memory (the scheduled one) does not rebuild at every spill.
    const bool sharedFull = details_.size() >= sharedDetailTexts_ && base_ >= nextCompaction_;
    if (sharedFull || unusedText_ > text_.size() / 2) compact();
}

void DeliveryReport::compact() {
    // Runs at most once per spill, and rebuilds only what the rows in memory hold.
    std::vector<std::uint32_t> renumbered(details_.size(), kOwnDetail);
    std::vector<std::string> details;
    std::string text;
    text.reserve(text_.size() - unusedText_);
    for (StoredRow& row : rows_) {
        const std::uint64_t at = text.size();
        text.append(text_, row.textAt, std::size_t{row.lineSize} + row.telefoneSize);
        row.textAt = at;
        if (row.detalhe == kOwnDetail) {
            const std::uint64_t detailAt = text.size();
            text.append(text_, row.detalheAt, row.detalheSize);
            row.detalheAt = detailAt;
        } else {
            std::uint32_t& index = renumbered[row.detalhe];
            if (index == kOwnDetail) {
                index = static_cast<std::uint32_t>(details.size());
                details.push_back(std::move(details_[row.detalhe]));
            }
            row.detalhe = index;
        }
    }
    text_ = std::move(text);
    unusedText_ = 0;
    details_ = std::move(details);
    detailIndex_.clear();
    for (std::uint32_t i = 0; i < details_.size(); ++i) detailIndex_.emplace(details_[i], i);
    nextCompaction_ = base_ + rows_.size();
    lastDetail_ = kOwnDetail;
}

void DeliveryReport::copySpill(std::FILE* file, const Sink& out) {
    if (file == nullptr) return;
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        throw std::runtime_error("nao foi possivel ler o arquivo temporario do relatorio");
    std::string chunk(kCopyChunk, '\0');
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got > 0) out(std::string_view(chunk.data(), got));
        if (got < chunk.size()) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fseek(file, 0, SEEK_END);  // later rows are appended
    if (failed) throw std::runtime_error("nao foi possivel ler o arquivo temporario do relatorio");
}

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

void DeliveryReport::appendPendentesRow(std::string& out, const StoredRow& row) const {
    if (row.situacao != Situacao::NaoGravado) return;
    out.append(text_, row.textAt, row.lineSize);
    out += kLineEnd;
}

void DeliveryReport::writePendentes(const Sink& out) const {
    std::string head = layoutLabel_;
    head += kLineEnd;
    head += messageTemplate_;
    head += kLineEnd;
    writeFile(out, std::move(head), pendentesSpill_.get(), &DeliveryReport::appendPendentesRow);
}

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
