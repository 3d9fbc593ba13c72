#pragma once
// What became of each recipient of a send: stored, not stored, or uncertain
// (the link broke before the server's answer, so the client cannot tell).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dispatch {

enum class Situacao { Gravado, NaoGravado, Incerto };

// "gravado", "nao_gravado", "incerto".
const char* situacaoText(Situacao situacao);

// The reason of a recipient the send never got to.
inline constexpr const char* kNotSent = "nao enviado";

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
};

class DeliveryReport {
public:
    // The batch file's first two non-blank lines, as read.
    void setHeader(std::string layoutLabel, std::string messageTemplate);

    // A recipient the send has read; it is "nao_gravado, nao enviado" until marked.
    std::size_t add(std::int64_t linha, std::string telefone, std::string envio, std::string line);
    void setEnvio(std::size_t row, std::string envio);
    void mark(std::size_t row, Situacao situacao, std::string detalhe = {});

    std::size_t size() const { return rows_.size(); }
    DeliveryRow row(std::size_t index) const;
    DeliveryCounts counts() const;

    // The report: UTF-8 with a byte-order mark, ';' between fields, CR LF line ends.
    std::string csvText() const;
    // A batch file of the label, the template and every nao_gravado line, bytes as read, CR LF.
    std::string pendentesText() const;
    bool hasPendentes() const;

private:
    // A send may read millions of lines: each row keeps offsets into one text arena
    // and the index of its send time and detail, which few distinct texts cover.
    struct StoredRow {
        std::int64_t linha = 0;
        std::uint64_t textAt = 0;  // the line, then the telefone, in text_
        std::uint32_t lineSize = 0;
        std::uint32_t telefoneSize = 0;
        std::uint32_t envio = 0;
        std::uint32_t detalhe = 0;
        Situacao situacao = Situacao::NaoGravado;
    };
    std::uint32_t intern(std::string text);

    std::string layoutLabel_;
    std::string messageTemplate_;
    std::string text_;
    std::vector<std::string> texts_;  // envio and detalhe values, each once
    std::vector<StoredRow> rows_;
};

}  // namespace dispatch
