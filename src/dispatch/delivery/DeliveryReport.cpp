#include "dispatch/DeliveryReport.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/CodePage.h"

namespace dispatch {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCsvHeader = "linha;telefone;envio;situacao;detalhe";
constexpr std::size_t kCopyChunk = 64 * 1024;
// A row's texts: their size, then the line number, the line's size and the telefone's
// (twice it, plus one when it is the line's start and so not written again), then the bytes.
constexpr std::size_t kRecordHead = 4;

void putNumber(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::uint64_t takeNumber(std::string_view& bytes) {
    std::uint64_t value = 0;
    for (int shift = 0; !bytes.empty() && shift < 64; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) break;
    }
    return value;
}

void count(DeliveryCounts& counts, Situacao situacao, std::int64_t by) {
    switch (situacao) {
        case Situacao::Gravado: counts.gravado += by; break;
        case Situacao::NaoGravado: counts.naoGravado += by; break;
        case Situacao::Incerto: counts.incerto += by; break;
        case Situacao::Bloqueado: counts.bloqueado += by; break;
    }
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

DeliveryReport::DeliveryReport(std::size_t settledRowsInMemory, SpillOpener openSpill, std::size_t sharedDetailTexts,
                               std::size_t textBytesInMemory)
    : states_{State{Situacao::NaoGravado, kNotSent}},
      sharedStates_(std::clamp<std::size_t>(sharedDetailTexts, 1, kOwnState)),
      texts_(textBytesInMemory, openSpill),
      settledRowsInMemory_(std::max<std::size_t>(settledRowsInMemory, 1)),
      csvSpill_(0, openSpill),
      pendentesSpill_(0, std::move(openSpill)) {
    key_ = static_cast<char>(Situacao::NaoGravado);
    key_ += kNotSent;
    stateIndex_.emplace(key_, 0);
}

void DeliveryReport::setHeader(std::string layoutLabel, std::string messageTemplate) {
    layoutLabel_ = std::move(layoutLabel);
    messageTemplate_ = std::move(messageTemplate);
}

void DeliveryReport::spillFailed(const common::SpillFailure& failure) const {
    if (failure_.empty()) {
        failureCode_ = failure.code();
        failure_ = std::string("nao foi possivel ") + (failure.writing() ? "gravar" : "ler") +
                   " o arquivo temporario do relatorio (" + std::strerror(failure.code().value()) + ")";
    }
    throw ReportSpillFailure(failureCode_, common::Cp1252View(failure_));
}

std::uint32_t DeliveryReport::intern(std::string_view text) {
    // The few common values are among the last ones used; a rare one may be kept twice.
    constexpr std::size_t kLooked = 16;
    const std::size_t stop = envios_.size() > kLooked ? envios_.size() - kLooked : 0;
    for (std::size_t i = envios_.size(); i-- > stop;)
        if (envios_[i] == text) return static_cast<std::uint32_t>(i);
    envios_.emplace_back(text);
    return static_cast<std::uint32_t>(envios_.size() - 1);
}

void DeliveryReport::setEnvioRun(std::size_t row, std::uint32_t text) {
    if (envioRuns_.empty()) {
        envioRuns_.emplace(row, text);
        return;
    }
    auto run = std::prev(envioRuns_.upper_bound(row));
    if (run->second == text) return;
    const std::uint32_t before = run->second;
    const auto next = std::next(run);
    const std::size_t runEnd = next == envioRuns_.end() ? size_ : next->first;
    if (row + 1 < runEnd) envioRuns_.emplace_hint(next, row + 1, before);
    if (run->first == row) run->second = text;
    else run = envioRuns_.emplace_hint(next, row, text);
    // Joined to its neighbours when they carry the same value.
    if (const auto after = std::next(run); after != envioRuns_.end() && after->second == text) envioRuns_.erase(after);
    if (run != envioRuns_.begin() && std::prev(run)->second == text) envioRuns_.erase(run);
}

std::string_view DeliveryReport::envioOf(std::size_t row) const {
    return envios_[std::prev(envioRuns_.upper_bound(row))->second];
}

ReportRow DeliveryReport::add(batch::LineNumber linha, std::string_view telefone, std::string_view envio,
                              std::string_view line) {
    const bool prefix = line.substr(0, telefone.size()) == telefone;
    record_.assign(kRecordHead, '\0');
    putNumber(record_, static_cast<std::uint64_t>(linha.value()));
    putNumber(record_, line.size());
    putNumber(record_, std::uint64_t{telefone.size()} * 2 + (prefix ? 1 : 0));
    record_ += line;
    if (!prefix) record_ += telefone;
    const auto rest = static_cast<std::uint32_t>(record_.size() - kRecordHead);
    for (std::size_t i = 0; i < kRecordHead; ++i) record_[i] = static_cast<char>((rest >> (8 * i)) & 0xFF);
    const std::uint64_t at = texts_.end();
    try {
        texts_.append(record_);
    } catch (const common::SpillFailure& failure) {
        spillFailed(failure);
    }
    const std::size_t row = size_++;
    if (row % kIndexEvery == 0) textIndex_.push_back(at);
    codes_.push_back(0);
    count(counts_, Situacao::NaoGravado, 1);
    setEnvioRun(row, intern(envio));
    return ReportRow(row);
}

DeliveryReport::Texts DeliveryReport::textsOf(std::size_t row) const {
    if (row + 1 == nextRow_) {
        // The row read last, again: a CSV row's line for the pendentes file.
        nextRow_ = row;
        nextOffset_ = lastOffset_;
    } else if (row != nextRow_) {
        // Out of order: from the nearest indexed row before it.
        nextRow_ = row - row % kIndexEvery;
        nextOffset_ = textIndex_[row / kIndexEvery - indexBase_];
    }
    try {
        for (;;) {
            const std::string_view head = texts_.read(nextOffset_, kRecordHead);
            std::uint32_t rest = 0;
            for (std::size_t i = 0; i < kRecordHead; ++i)
                rest |= std::uint32_t{static_cast<unsigned char>(head[i])} << (8 * i);
            const std::uint64_t at = nextOffset_;
            nextOffset_ += kRecordHead + rest;
            if (nextRow_++ != row) continue;
            lastOffset_ = at;
            std::string_view bytes = texts_.read(at + kRecordHead, rest);
            Texts texts;
            texts.linha = static_cast<std::int64_t>(takeNumber(bytes));
            const auto lineSize = static_cast<std::size_t>(takeNumber(bytes));
            const std::uint64_t telefone = takeNumber(bytes);
            texts.line = bytes.substr(0, lineSize);
            const auto telefoneSize = static_cast<std::size_t>(telefone / 2);
            texts.telefone = telefone % 2 ? texts.line.substr(0, telefoneSize) : bytes.substr(lineSize, telefoneSize);
            return texts;
        }
    } catch (const common::SpillFailure& failure) {
        spillFailed(failure);
    }
}

std::uint8_t& DeliveryReport::codeOf(std::size_t row) {
    if (row < base_) throw std::logic_error("delivery report: a settled row changed");
    if (row >= size_) throw std::out_of_range("delivery report: no such row");
    return codes_[row - codesBase_];
}

const DeliveryReport::State& DeliveryReport::stateOf(std::size_t row) const {
    const std::uint8_t code = codes_[row - codesBase_];
    return code == kOwnState ? own_.at(row) : states_[code];
}

std::uint8_t DeliveryReport::codeFor(Situacao situacao, std::string_view detalhe) {
    // Most rows of a send share the pair of the row before them.
    const State& last = states_[lastCode_];
    if (last.situacao == situacao && last.detalhe == detalhe) return lastCode_;
    key_.assign(1, static_cast<char>(situacao));
    key_ += detalhe;
    if (const auto found = stateIndex_.find(key_); found != stateIndex_.end()) return lastCode_ = found->second;
    // Every row its own message (a server that names the value it refused): the text stays
    // with the row, and goes out of memory with it.
    if (states_.size() >= sharedStates_) return kOwnState;
    lastCode_ = static_cast<std::uint8_t>(states_.size());
    states_.push_back(State{situacao, std::string(detalhe)});
    stateIndex_.emplace(key_, lastCode_);
    return lastCode_;
}

void DeliveryReport::setEnvio(ReportRow at, std::string_view envio) {
    const std::size_t row = at.value();
    codeOf(row);
    setEnvioRun(row, intern(envio));
}

void DeliveryReport::mark(ReportRow at, Situacao situacao, std::string_view detalhe) {
    const std::size_t row = at.value();
    std::uint8_t& code = codeOf(row);
    if (situacao == Situacao::Gravado) detalhe = {};
    count(counts_, stateOf(row).situacao, -1);
    count(counts_, situacao, 1);
    const std::uint8_t now = codeFor(situacao, detalhe);
    if (now == kOwnState) own_[row] = State{situacao, std::string(detalhe)};
    else if (code == kOwnState) own_.erase(row);
    code = now;
}

DeliveryRow DeliveryReport::row(ReportRow at) const {
    const std::size_t index = at.value();
    if (index < base_) throw std::out_of_range("delivery report: row already written out");
    if (index >= size_) throw std::out_of_range("delivery report: no such row");
    const Texts texts = textsOf(index);
    const State& state = stateOf(index);
    return DeliveryRow{batch::LineNumber(static_cast<int>(texts.linha)),
                       std::string(texts.telefone),
                       std::string(envioOf(index)),
                       std::string(texts.line),
                       state.situacao,
                       state.detalhe};
}

void DeliveryReport::appendCsvRow(std::string& out, std::size_t row) const {
    const Texts texts = textsOf(row);
    const State& state = stateOf(row);
    out += std::to_string(texts.linha);
    out += ';';
    out += csvField(texts.telefone);
    out += ';';
    out += csvField(envioOf(row));
    out += ';';
    out += situacaoText(state.situacao);
    out += ';';
    out += csvField(state.detalhe);
    out += kLineEnd;
}

void DeliveryReport::appendPendentesRow(std::string& out, std::size_t row) const {
    if (stateOf(row).situacao != Situacao::NaoGravado) return;
    out += textsOf(row).line;
    out += kLineEnd;
}

void DeliveryReport::settleBefore(ReportRow end) {
    settled_ = std::max(settled_, std::min(end.value(), size_));
    if (failure_.empty() && settled_ - base_ >= settledRowsInMemory_) spillSettled();
}

void DeliveryReport::spillSettled() {
    std::string csv;
    std::string pendentes;
    try {
        for (std::size_t row = base_; row < settled_; ++row) {
            appendCsvRow(csv, row);
            appendPendentesRow(pendentes, row);
        }
        csvSpill_.append(csv);
        pendentesSpill_.append(pendentes);
    } catch (const common::SpillFailure& failure) {
        spillFailed(failure);
    }
    for (std::size_t row = base_; row < settled_; ++row)
        if (codes_[row - codesBase_] == kOwnState) own_.erase(row);
    base_ = settled_;
    // The indexed row before the first that stays is where reading may start again.
    const std::size_t entry = base_ / kIndexEvery - indexBase_;
    texts_.forget(entry < textIndex_.size() ? textIndex_[entry] : texts_.end());
    dropLeftRows();
    // The shared pairs may now serve no row in memory. A full set still in use waits until
    // as many rows as memory holds have left, so a send that keeps all its rows in memory
    // (the scheduled one) does not rebuild at every spill.
    if (states_.size() >= sharedStates_ && base_ >= nextCompaction_) compact();
}

void DeliveryReport::dropLeftRows() {
    // Blocks of a deque: nothing moves, and no copy of a grown table is left behind.
    codes_.erase(codes_.begin(), codes_.begin() + static_cast<std::ptrdiff_t>(base_ - codesBase_));
    codesBase_ = base_;
    const std::size_t left = base_ / kIndexEvery - indexBase_;
    textIndex_.erase(textIndex_.begin(), textIndex_.begin() + static_cast<std::ptrdiff_t>(left));
    indexBase_ += left;
    while (envioRuns_.size() > 1 && std::next(envioRuns_.begin())->first <= base_) envioRuns_.erase(envioRuns_.begin());
}

void DeliveryReport::compact() {
    // Runs at most once per spill, and renumbers only what the rows in memory hold.
    std::vector<std::uint8_t> renumbered(states_.size(), kOwnState);
    renumbered[0] = 0;
    std::vector<State> states;
    states.push_back(std::move(states_[0]));
    for (std::size_t row = base_; row < size_; ++row) {
        std::uint8_t& code = codes_[row - codesBase_];
        if (code == kOwnState) continue;
        if (renumbered[code] == kOwnState) {
            renumbered[code] = static_cast<std::uint8_t>(states.size());
            states.push_back(std::move(states_[code]));
        }
        code = renumbered[code];
    }
    states_ = std::move(states);
    stateIndex_.clear();
    for (std::size_t i = 0; i < states_.size(); ++i) {
        key_.assign(1, static_cast<char>(states_[i].situacao));
        key_ += states_[i].detalhe;
        stateIndex_.emplace(key_, static_cast<std::uint8_t>(i));
    }
    nextCompaction_ = size_;
    lastCode_ = 0;
}

void DeliveryReport::writeFile(const Sink& out, std::string head, const common::SpillStore& spill,
                               AppendRow appendRow) const {
    if (!failure_.empty()) throw ReportSpillFailure(failureCode_, common::Cp1252View(failure_));
    out(head);
    try {
        for (std::uint64_t at = 0; at < spill.end(); at += kCopyChunk)
            out(spill.read(at, static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, spill.end() - at))));
        std::string text;
        for (std::size_t row = base_; row < size_; ++row) {
            (this->*appendRow)(text, row);
            if (text.size() >= kCopyChunk) {
                out(text);
                text.clear();
            }
        }
        out(text);
    } catch (const common::SpillFailure& failure) {
        spillFailed(failure);
    }
}

void DeliveryReport::writeCsv(const Sink& out) const {
    std::string head(kByteOrderMark);
    head += kCsvHeader;
    head += kLineEnd;
    writeFile(out, std::move(head), csvSpill_, &DeliveryReport::appendCsvRow);
}

void DeliveryReport::writePendentes(const Sink& out) const {
    std::string head = layoutLabel_;
    head += kLineEnd;
    head += messageTemplate_;
    head += kLineEnd;
    writeFile(out, std::move(head), pendentesSpill_, &DeliveryReport::appendPendentesRow);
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
