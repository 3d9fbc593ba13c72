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

std::uint32_t DeliveryReport::intern(std::string text) {
    // The few common values are among the last ones used; a rare one may be kept twice.
    constexpr std::size_t kLooked = 16;
    const std::size_t stop = texts_.size() > kLooked ? texts_.size() - kLooked : 0;
    for (std::size_t i = texts_.size(); i-- > stop;)
        if (texts_[i] == text) return static_cast<std::uint32_t>(i);
    texts_.push_back(std::move(text));
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

std::size_t DeliveryReport::add(std::int64_t linha, std::string telefone, std::string envio, std::string line) {
    StoredRow row;
    row.linha = linha;
    row.textAt = text_.size();
    row.lineSize = static_cast<std::uint32_t>(line.size());
    row.telefoneSize = static_cast<std::uint32_t>(telefone.size());
    text_ += line;
    text_ += telefone;
    row.envio = intern(std::move(envio));
    row.detalhe = intern(kNotSent);
    rows_.push_back(row);
    return rows_.size() - 1;
}

void DeliveryReport::setEnvio(std::size_t row, std::string envio) { rows_.at(row).envio = intern(std::move(envio)); }

void DeliveryReport::mark(std::size_t row, Situacao situacao, std::string detalhe) {
    StoredRow& target = rows_.at(row);
    target.situacao = situacao;
    target.detalhe = intern(situacao == Situacao::Gravado ? std::string() : std::move(detalhe));
}

DeliveryRow DeliveryReport::row(std::size_t index) const {
    const StoredRow& stored = rows_.at(index);
    return DeliveryRow{stored.linha, text_.substr(stored.textAt + stored.lineSize, stored.telefoneSize),
                       texts_[stored.envio], text_.substr(stored.textAt, stored.lineSize), stored.situacao,
                       texts_[stored.detalhe]};
}

DeliveryCounts DeliveryReport::counts() const {
    DeliveryCounts counts;
    for (const StoredRow& row : rows_) {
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
    for (const StoredRow& row : rows_) {
        text += std::to_string(row.linha);
        text += ';';
        text += csvField(std::string_view(text_).substr(row.textAt + row.lineSize, row.telefoneSize));
        text += ';';
        text += csvField(texts_[row.envio]);
        text += ';';
        text += situacaoText(row.situacao);
        text += ';';
        text += csvField(texts_[row.detalhe]);
        text += kLineEnd;
    }
    return text;
}

bool DeliveryReport::hasPendentes() const {
    for (const StoredRow& row : rows_)
        if (row.situacao == Situacao::NaoGravado) return true;
    return false;
}

std::string DeliveryReport::pendentesText() const {
    std::string text = layoutLabel_;
    text += kLineEnd;
    text += messageTemplate_;
    text += kLineEnd;
    for (const StoredRow& row : rows_) {
        if (row.situacao != Situacao::NaoGravado) continue;
        text.append(text_, row.textAt, row.lineSize);
        text += kLineEnd;
    }
    return text;
}

}  // namespace dispatch
