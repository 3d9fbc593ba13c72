#pragma once
// What became of each recipient of a send: stored, not stored, uncertain (the link
// broke before the server's answer, so the client cannot tell), or kept back by the
// opt-out list (no statement was made for it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    std::int64_t linha = 0;  // non-blank line number, as the log shows it
    std::string telefone;    // field 1 of the line
    std::string envio;       // the statement's send date-time argument: "0" or the schedule text
    std::string line;        // the recipient line as read, for the pendentes file
    Situacao situacao = Situacao::NaoGravado;
    std::string detalhe = kNotSent;
};

struct DeliveryCounts {
    std::int64_t gravado = 0;
    std::int64_t naoGravado = 0;
    std::int64_t incerto = 0;
    std::int64_t bloqueado = 0;  // on the opt-out list: neither sent nor owed
};

class DeliveryReport {
public:
    // How many settled rows stay in memory before they go to the spill files.
    static constexpr std::size_t kSettledRowsInMemory = 4096;
    // How many distinct detail texts are kept once for every row that has them; a row whose
    // text is not among them keeps its own copy, which leaves memory with the row.
    static constexpr std::size_t kSharedDetailTexts = 256;

    // Opens one spill file; by default an unnamed temporary file. Tests hand in one that fails.
    using SpillOpener = std::function<std::FILE*()>;

    explicit DeliveryReport(std::size_t settledRowsInMemory = kSettledRowsInMemory, SpillOpener openSpill = {},
                            std::size_t sharedDetailTexts = kSharedDetailTexts);

    // The batch file's first two non-blank lines, as read.
    void setHeader(std::string layoutLabel, std::string messageTemplate);

    // A recipient the send has read; it is "nao_gravado, nao enviado" until marked.
    // Copies what it keeps: a line's texts need not outlive the call.
    std::size_t add(std::int64_t linha, std::string_view telefone, std::string_view envio, std::string_view line);
    void setEnvio(std::size_t row, std::string_view envio);
    void mark(std::size_t row, Situacao situacao, std::string_view detalhe = {});

    // Rows before `row` will not change any more. Once enough of them gather they are
    // written to unnamed owner-only temporary files and leave memory, so a send of
    // millions of recipients keeps a flat footprint.
    void settleBefore(std::size_t row);

    std::size_t size() const { return base_ + rows_.size(); }
    // Distinct detail texts held for sharing: at most the bound given.
    std::size_t sharedDetailCount() const { return details_.size(); }
    // A row still in memory; one that went to the spill files throws std::out_of_range.
    DeliveryRow row(std::size_t index) const;
    DeliveryCounts counts() const;

    using Sink = std::function<void(std::string_view)>;
    // The report: UTF-8 with a byte-order mark, ';' between fields, CR LF line ends.
    // Handed out in pieces; throws std::runtime_error when a spill file failed.
    void writeCsv(const Sink& out) const;
    // A batch file of the label, the template and every nao_gravado line, bytes as read, CR LF.
    void writePendentes(const Sink& out) const;
    std::string csvText() const;
    std::string pendentesText() const;
    bool hasPendentes() const;

private:
    // A send may read millions of lines: each row keeps offsets into one text arena, the
    // index of its send time, which few distinct texts cover, and its detail: the index of a
    // shared text, or its own copy in the arena when the shared ones are all taken.
    static constexpr std::uint32_t kOwnDetail = UINT32_MAX;
    struct StoredRow {
        std::int64_t linha = 0;
        std::uint64_t textAt = 0;     // the line, then the telefone, in text_
        std::uint64_t detalheAt = 0;  // its own detail in text_, after its line
        std::uint32_t lineSize = 0;
        std::uint32_t telefoneSize = 0;
        std::uint32_t envio = 0;
        std::uint32_t detalhe = 0;  // in details_, or kOwnDetail
        std::uint32_t detalheSize = 0;
        Situacao situacao = Situacao::NaoGravado;
    };
    std::uint32_t intern(std::string_view text);
    void setDetail(StoredRow& row, std::string_view text);
    std::string_view detailOf(const StoredRow& row) const;
    StoredRow& stored(std::size_t row);
    void appendCsvRow(std::string& out, const StoredRow& row) const;
    // A nao_gravado row's line as the pendentes file holds it; nothing for the others.
    void appendPendentesRow(std::string& out, const StoredRow& row) const;
    void spillSettled();
    // Keeps only what the rows in memory use: the shared details and the arena's texts.
    void compact();

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;
    static void copySpill(std::FILE* file, const Sink& out);
    using AppendRow = void (DeliveryReport::*)(std::string&, const StoredRow&) const;
    // One report file: its head, the rows that went to its spill file, then those in memory.
    void writeFile(const Sink& out, std::string head, std::FILE* spill, AppendRow appendRow) const;

    std::string layoutLabel_;
    std::string messageTemplate_;
    std::string text_;
    std::uint64_t unusedText_ = 0;      // bytes of text_ no row in memory uses any more
    std::vector<std::string> texts_;    // envio values, each once
    std::vector<std::string> details_;  // shared detalhe values, each once
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> detailIndex_;
    std::size_t sharedDetailTexts_;
    std::uint32_t lastDetail_ = kOwnDetail;  // the shared text used last
    std::vector<StoredRow> rows_;            // rows from index base_ on

    std::size_t settledRowsInMemory_;
    SpillOpener openSpill_;
    std::size_t base_ = 0;
    std::size_t settled_ = 0;
    std::size_t nextCompaction_ = 0;  // base_ from which a full shared set is rebuilt
    File csvSpill_;                   // CSV rows before base_, formatted
    File pendentesSpill_;             // their nao_gravado lines
    DeliveryCounts spilledCounts_;
    bool spillFailed_ = false;  // rows left memory but not all reached the spill files
};

}  // namespace dispatch
