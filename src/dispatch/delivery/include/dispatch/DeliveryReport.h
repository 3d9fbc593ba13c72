#pragma once
// What became of each recipient of a send: stored, not stored, uncertain (the link
// broke before the server's answer, so the client cannot tell), or kept back by the
// opt-out list (no statement was made for it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/LineNumber.h"
#include "common/FileFailure.h"
#include "common/SpillStore.h"
#include "dispatch/ReportRow.h"

namespace dispatch {

// The journal keeps the value as a byte: new ones go at the end.
enum class Situacao { Gravado, NaoGravado, Incerto, Bloqueado };

// "gravado", "nao_gravado", "incerto", "bloqueado".
const char* situacaoText(Situacao situacao);

// The reason of a recipient the send never got to.
inline constexpr const char* kNotSent = "nao enviado";
// The reason of a recipient on the opt-out list.
inline constexpr const char* kDetalheBloqueado = "lista de bloqueio";

// Texts in Windows-1252, as read from the batch file or sent by the server.
struct DeliveryRow {
    batch::LineNumber linha;  // as the log shows it
    std::string telefone;     // field 1 of the line
    std::string envio;        // the statement's send date-time argument: "0" or the schedule text
    std::string line;         // the recipient line as read, for the pendentes file
    Situacao situacao = Situacao::NaoGravado;
    std::string detalhe = kNotSent;
};

struct DeliveryCounts {
    std::int64_t gravado = 0;
    std::int64_t naoGravado = 0;
    std::int64_t incerto = 0;
    std::int64_t bloqueado = 0;  // on the opt-out list: neither sent nor owed
};

// The report's own temporary file failed (a full disk, say): the report can no longer be
// written whole, and a send must stop.
class ReportSpillFailure : public common::FileFailure {
public:
    using common::FileFailure::FileFailure;
};

class DeliveryReport {
public:
    // How many settled rows gather before they go to the spill files.
    static constexpr std::size_t kSettledRowsInMemory = 4096;
    // How many (situacao, detalhe) pairs rows share, each kept once; a row with another one
    // keeps its own copy until it leaves memory. A row names its pair in one byte.
    static constexpr std::size_t kSharedDetailTexts = 255;
    // The rows' texts that never change (line, telefone, line number) kept in memory
    // before the rest go to a spill file.
    static constexpr std::size_t kTextBytesInMemory = 8u * 1024 * 1024;

    // Opens one spill file; by default an unnamed owner-only temporary file. Tests hand in one that fails.
    using SpillOpener = common::SpillStore::Opener;

    explicit DeliveryReport(std::size_t settledRowsInMemory = kSettledRowsInMemory, SpillOpener openSpill = {},
                            std::size_t sharedDetailTexts = kSharedDetailTexts,
                            std::size_t textBytesInMemory = kTextBytesInMemory);

    // The batch file's first two non-blank lines, as read.
    void setHeader(std::string layoutLabel, std::string messageTemplate);

    // A recipient the send has read; it is "nao_gravado, nao enviado" until marked.
    // Copies what it keeps: a line's texts need not outlive the call. Throws
    // ReportSpillFailure (a std::runtime_error with the system's code) when the spill
    // file cannot take them.
    ReportRow add(batch::LineNumber linha, std::string_view telefone, std::string_view envio, std::string_view line);
    void setEnvio(ReportRow row, std::string_view envio);
    void mark(ReportRow row, Situacao situacao, std::string_view detalhe = {});

    // Rows before `end` will not change any more. Once enough of them gather they are
    // written to the spill files and leave memory, so a send of millions of recipients
    // keeps a flat footprint. Throws ReportSpillFailure, once, when a spill file fails:
    // the report can then not be written, and the send must stop.
    void settleBefore(ReportRow end);

    std::size_t size() const { return size_; }
    // The row the next recipient added gets; every row is before it.
    ReportRow end() const { return ReportRow(size_); }
    // Pairs of situacao and detalhe held for sharing: at most the bound given.
    std::size_t sharedDetailCount() const { return states_.size(); }
    // A row still in memory; one that went to the spill files throws std::out_of_range.
    DeliveryRow row(ReportRow at) const;
    DeliveryCounts counts() const { return counts_; }

    using Sink = std::function<void(std::string_view)>;
    // The report: UTF-8 with a byte-order mark, ';' between fields, CR LF line ends.
    // Handed out in pieces; throws ReportSpillFailure when a spill file failed.
    void writeCsv(const Sink& out) const;
    // A batch file of the label, the template and every nao_gravado line, bytes as read, CR LF.
    void writePendentes(const Sink& out) const;
    std::string csvText() const;
    std::string pendentesText() const;
    bool hasPendentes() const { return counts_.naoGravado > 0; }

private:
    // Per row in memory one byte: its pair in states_, or kOwnState with the pair in own_.
    // The texts of every row are packed in texts_; the send times, which few distinct
    // values cover, as runs of rows.
    static constexpr std::uint8_t kOwnState = 255;
    static constexpr std::size_t kIndexEvery = 64;  // rows per entry of the texts' sparse index
    struct State {
        Situacao situacao = Situacao::NaoGravado;
        std::string detalhe;
    };
    struct Texts {
        std::int64_t linha = 0;
        std::string_view telefone;
        std::string_view line;
    };

    std::uint8_t& codeOf(std::size_t row);
    std::uint8_t codeFor(Situacao situacao, std::string_view detalhe);
    const State& stateOf(std::size_t row) const;
    // The row's texts, valid until the next read; quickest in order.
    Texts textsOf(std::size_t row) const;
    std::string_view envioOf(std::size_t row) const;
    std::uint32_t intern(std::string_view text);
    void setEnvioRun(std::size_t row, std::uint32_t text);
    void appendCsvRow(std::string& out, std::size_t row) const;
    // A nao_gravado row's line as the pendentes file holds it; nothing for the others.
    void appendPendentesRow(std::string& out, std::size_t row) const;
    void spillSettled();
    // Keeps only the shared pairs the rows in memory use.
    void compact();
    // Gives back what rows that left memory took in the per-row tables.
    void dropLeftRows();
    [[noreturn]] void spillFailed(const common::SpillFailure& failure) const;

    using AppendRow = void (DeliveryReport::*)(std::string&, std::size_t) const;
    // One report file: its head, the rows that went to its spill file, then those in memory.
    void writeFile(const Sink& out, std::string head, const common::SpillStore& spill, AppendRow appendRow) const;

    std::string layoutLabel_;
    std::string messageTemplate_;
    std::size_t size_ = 0;
    DeliveryCounts counts_;

    std::vector<State> states_;  // [0] is "nao_gravado, nao enviado", every row's first
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::uint8_t, TextHash, std::equal_to<>> stateIndex_;  // situacao byte + detalhe
    std::string key_;
    std::size_t sharedStates_;
    std::uint8_t lastCode_ = 0;
    std::deque<std::uint8_t> codes_;  // from row codesBase_ on
    std::size_t codesBase_ = 0;
    std::unordered_map<std::size_t, State> own_;

    mutable common::SpillStore texts_;
    std::deque<std::uint64_t> textIndex_;  // where every kIndexEvery-th row's texts start, from row indexBase_ on
    std::size_t indexBase_ = 0;
    std::string record_;
    mutable std::size_t nextRow_ = 0;
    mutable std::uint64_t nextOffset_ = 0;
    mutable std::uint64_t lastOffset_ = 0;  // where the row before nextRow_ starts

    std::vector<std::string> envios_;                 // envio values, each once
    std::map<std::size_t, std::uint32_t> envioRuns_;  // first row of a run -> its value in envios_

    std::size_t settledRowsInMemory_;
    std::size_t base_ = 0;  // rows before it left memory
    std::size_t settled_ = 0;
    std::size_t nextCompaction_ = 0;     // base_ from which a full shared set is rebuilt
    common::SpillStore csvSpill_;        // CSV rows before base_, formatted
    common::SpillStore pendentesSpill_;  // their nao_gravado lines
    mutable std::string failure_;        // why the report cannot be written any more
    mutable std::error_code failureCode_;
};

}  // namespace dispatch
