#include "dispatch/DeliveryReport.h"

#include <string_view>
#include <utility>

#include "gateway/CodePage.h"

namespace dispatch {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// A spreadsheet reads ';', '"' and line breaks inside a field only when it is quoted.
std::string csvField(std::string_view cp1252) {
    const std::string utf8 = codepage::toUtf8(cp1252);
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
    }
    return "nao_gravado";
}

void DeliveryReport::setHeader(std::string layoutLabel, std::string messageTemplate) {
    layoutLabel_ = std::move(layoutLabel);
    messageTemplate_ = std::move(messageTemplate);
}

std::size_t DeliveryReport::add(std::int64_t linha, std::string telefone, std::string envio, std::string line) {
    rows_.push_back(DeliveryRow{linha, std::move(telefone), std::move(envio), std::move(line)});
    return rows_.size() - 1;
}

void DeliveryReport::setEnvio(std::size_t row, std::string envio) { rows_.at(row).envio = std::move(envio); }

void DeliveryReport::mark(std::size_t row, Situacao situacao, std::string detalhe) {
    DeliveryRow& target = rows_.at(row);
    target.situacao = situacao;
    target.detalhe = situacao == Situacao::Gravado ? std::string() : std::move(detalhe);
}

DeliveryCounts DeliveryReport::counts() const {
    DeliveryCounts counts;
    for (const DeliveryRow& row : rows_) {
        switch (row.situacao) {
        case Situacao::Gravado: ++counts.gravado; break;
        case Situacao::NaoGravado: ++counts.naoGravado; break;
        case Situacao::Incerto: ++counts.incerto; break;
        }
    }
    return counts;
}

std::string DeliveryReport::csvText() const {
    std::string text(kByteOrderMark);
    text += "linha;telefone;envio;situacao;detalhe";
    text += kLineEnd;
    for (const DeliveryRow& row : rows_) {
        text += std::to_string(row.linha);
        text += ';';
        text += csvField(row.telefone);
        text += ';';
        text += csvField(row.envio);
        text += ';';
        text += situacaoText(row.situacao);
        text += ';';
        text += csvField(row.detalhe);
        text += kLineEnd;
    }
    return text;
}

bool DeliveryReport::hasPendentes() const {
    for (const DeliveryRow& row : rows_)
        if (row.situacao == Situacao::NaoGravado) return true;
    return false;
}

std::string DeliveryReport::pendentesText() const {
    std::string text = layoutLabel_;
    text += kLineEnd;
    text += messageTemplate_;
    text += kLineEnd;
    for (const DeliveryRow& row : rows_) {
        if (row.situacao != Situacao::NaoGravado) continue;
        text += row.line;
        text += kLineEnd;
    }
    return text;
}

}  // namespace dispatch
