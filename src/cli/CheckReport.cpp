#include "cli/CheckReport.h"

#include <cstdio>

#include "batch/FileErrorText.h"
#include "batch/LineNumber.h"
#include "cli/JsonText.h"
#include "common/CodePage.h"
#include "common/PathText.h"
#include "dispatch/MessageTable.h"

namespace cli {

namespace {

using dispatch::FindingKind;
using dispatch::TextEncoding;

// The file's bytes as UTF-8: a UTF-8 file is well-formed already.
std::string asUtf8(const dispatch::BatchCheck& check, const std::string& text) {
    return check.encoding.encoding == TextEncoding::Utf8 ? text : codepage::toUtf8(common::Cp1252View(text)).bytes();
}

// Quotes file text for the terminal and spells control bytes out, so a tab appears as \x09 and an
// ESC byte as \x1B. Bytes of 0x80 and up pass as they are, which keeps multi-byte UTF-8 characters
// whole. Quotes and backslashes are not escaped, so the result is for reading, not for parsing.
std::string shown(const dispatch::BatchCheck& check, const std::string& text) {
    std::string out = "\"";
    for (char c : asUtf8(check, text)) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
        // without the cast.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string n(std::int64_t value) {
    return std::to_string(value);
}

// A file name need not be UTF-8; malformed bytes become U+FFFD.
std::string jsonFileName(const std::string& name) {
    return jsonString(codepage::utf16ToUtf8(codepage::utf8ToUtf16(common::Utf8View(name))).bytes());
}

const char* encodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ascii: return "ascii";
        case TextEncoding::Windows1252: return "windows-1252";
        case TextEncoding::Utf8: return "utf-8";
    }
    return "?";
}

std::string encodingText(const dispatch::EncodingScan& scan) {
    switch (scan.encoding) {
        case TextEncoding::Ascii: return "ASCII (o mesmo em Windows-1252 e em UTF-8)";
        case TextEncoding::Windows1252: return "Windows-1252";
        case TextEncoding::Utf8: return scan.byteOrderMark ? "UTF-8 com BOM" : "UTF-8";
    }
    return "?";
}

// These codes fill "resultado" in the JSON, where checkErrorJson() writes "erro"; they are data
// for scripts, not wording to polish.
const char* verdictCode(dispatch::Verdict verdict) {
    switch (verdict) {
        case dispatch::Verdict::Ok: return "ok";
        case dispatch::Verdict::Warnings: return "avisos";
        case dispatch::Verdict::Blocking: return "bloqueado";
    }
    return "?";
}

std::string placeholders(const dispatch::BatchCheck& check) {
    if (check.placeholdersUsed.empty()) return "nenhum";
    std::string out;
    for (int p : check.placeholdersUsed) out += (out.empty() ? "" : " ") + std::string("$par") + n(p) + "$";
    return out;
}

}  // namespace

std::string findingText(const dispatch::BatchCheck& check, const dispatch::Finding& f) {
    const std::string at = "linha " + n(f.line.value()) + ": ";
    const std::string limit = std::to_string(dispatch::MessageTable::kMensagemSize);
    switch (f.kind) {
        case FindingKind::NotText:
            return "o arquivo não é texto: " + n(f.count) +
                   " bytes de controle nas linhas lidas (UTF-16 ou dados binários?)";
        case FindingKind::NoRecipients:
            return "nenhuma linha de destinatário: o arquivo precisa do leiaute, do modelo e de ao menos um "
                   "destinatário";
        case FindingKind::Utf8Text:
            return "o arquivo está em UTF-8: sem conversão, \"Olá\" chega aos clientes como \"OlÃ¡\" "
                   "(converta com --converter, ou Sim na janela)";
        case FindingKind::Utf8NotConvertible:
            return at + "caractere que o Windows-1252 não representa: a conversão recusa o arquivo";
        case FindingKind::MixedLineEnds:
            return "fins de linha misturados: LF e CR LF (" + n(f.count) + " com CR LF) no mesmo arquivo";
        case FindingKind::CtrlZBeforeEnd:
            return "um Ctrl-Z no início de uma linha encerra a leitura: " + n(f.count) +
                   " bytes depois dele não serão enviados";
        case FindingKind::UnfilledPlaceholder:
            return at + "nenhum campo preenche " + shown(check, f.detail) + ", que vai como está em cada mensagem";
        case FindingKind::LongMessages:
            return n(f.count) + " mensagem(ns) com mais de " + limit + " caracteres: o envio programado as corta em " +
                   limit;
        case FindingKind::OverStoreWidth:
            return n(f.count) + " mensagem(ns) com mais de " + n(check.storeWidth.value_or(0)) +
                   " caracteres (envio.TamanhoMaximo): o banco pode corta-las sem aviso";
        case FindingKind::NulBytes: return at + n(f.count) + " byte(s) NUL";
        case FindingKind::ControlCharacters: return at + n(f.count) + " caractere(s) de controle";
        case FindingKind::LoneCarriageReturns:
            return at + n(f.count) + " CR sem LF: o texto em volta é lido como uma linha só";
        case FindingKind::CtrlZInsideLine: return at + "Ctrl-Z no meio da linha: o resto dela é ignorado";
        case FindingKind::EmptyPhone: return at + "telefone vazio";
        case FindingKind::PhoneNotDigits: return at + "telefone com algo além de dígitos: " + shown(check, f.detail);
        case FindingKind::PhoneTooShort: return at + "telefone com " + n(f.count) + " dígitos (menos de 10)";
        case FindingKind::PhoneTooLong: return at + "telefone com " + n(f.count) + " dígitos (mais de 13)";
        case FindingKind::DuplicatePhone:
            return at + "telefone " + shown(check, f.detail) + " repetido (primeiro na linha " +
                   n(f.firstLine.value()) + ")";
        case FindingKind::TooManyFields:
            return at + n(f.count) + " campos: os que passam de telefone e cinco parâmetros são ignorados";
        case FindingKind::EmptyMessage: return at + "mensagem composta vazia";
    }
    return at + dispatch::findingCode(f.kind);
}

std::string checkText(const dispatch::BatchCheck& check) {
    const auto& m = check.messages;
    std::string out;
    out += "Arquivo : " + common::pathText(check.path).bytes() + "\n";
    out += "Leiaute : " + (check.hasLabel ? shown(check, check.layoutLabel) : std::string("(falta)")) + "\n";
    out += "Modelo : " + (check.hasTemplate ? shown(check, check.messageTemplate) : std::string("(falta)")) + "\n";
    out += "Marcadores usados : " + placeholders(check) + "\n";
    out += "Destinatários : " + n(check.recipientLines) + " linha(s); linhas em branco : " + n(check.blankLines) + "\n";
    out += "Bloqueados pela lista : " + n(static_cast<std::int64_t>(check.listedLines.size())) + "\n";
    out += "Codificação : " + encodingText(check.encoding) + "\n";
    if (check.recipientLines > 0) {
        out += "Mensagens : a maior com " + n(m.longest) + " caracteres (linha " + n(m.longestLine.value()) + "); " +
               n(m.overLimit) + " com mais de " + std::to_string(dispatch::MessageTable::kMensagemSize) + "\n";
        out += "SMS (estimativa) : " + n(m.gsm7Messages) + " mensagem(ns) em GSM 7 bits, " + n(m.ucs2Messages) +
               " em UCS-2; até " + n(m.mostParts) + " parte(s) por mensagem, " + n(m.totalParts) + " no total\n";
    }
    std::size_t listed = 0;
    for (const auto& f : check.findings) {
        if (listed == kFindingsShown) break;
        if (listed == 0) out += "Achados :\n";
        const bool blocking = dispatch::severityOf(f.kind) == dispatch::Severity::Blocking;
        // "Bloqueado" is the opt-out list's word; what stops a file from going out is "impede".
        out += std::string(blocking ? "  IMPEDE " : "  aviso ") + findingText(check, f) + "\n";
        ++listed;
    }
    if (check.findings.size() > listed)
        out += "  ... e mais " + std::to_string(check.findings.size() - listed) + " achado(s); todos com --json\n";
    switch (check.verdict()) {
        case dispatch::Verdict::Ok: out += "Resultado : OK\n"; break;
        case dispatch::Verdict::Warnings: out += "Resultado : AVISOS (o envio é possível; confira)\n"; break;
        case dispatch::Verdict::Blocking: out += "Resultado : IMPEDIDO (não envie este arquivo)\n"; break;
    }
    return out;
}

std::string checkJson(const dispatch::BatchCheck& check) {
    const auto& m = check.messages;
    std::string out = "{";
    auto field = [&](const std::string& name, const std::string& value) {
        if (out.size() > 1) out += ",";
        out += jsonString(name) + ":" + value;
    };
    auto text = [&](const std::string& bytes) { return jsonString(asUtf8(check, bytes)); };
    field("versao", n(kCheckJsonVersion));
    field("arquivo", jsonFileName(common::pathText(check.path).bytes()));
    field("resultado", jsonString(verdictCode(check.verdict())));
    field("leiaute", check.hasLabel ? text(check.layoutLabel) : "null");
    field("modelo", check.hasTemplate ? text(check.messageTemplate) : "null");
    field("destinatarios", n(check.recipientLines));
    field("linhas_em_branco", n(check.blankLines));
    field("bloqueados_pela_lista", n(static_cast<std::int64_t>(check.listedLines.size())));
    std::string listed = "[";
    for (const batch::LineNumber line : check.listedLines) listed += (listed.size() > 1 ? "," : "") + n(line.value());
    field("linhas_bloqueadas", listed + "]");
    field("codificacao", jsonString(encodingName(check.encoding.encoding)));
    field("bom", check.encoding.byteOrderMark ? "true" : "false");
    std::string used = "[";
    for (int p : check.placeholdersUsed) used += (used.size() > 1 ? "," : "") + jsonString("$par" + n(p) + "$");
    field("marcadores_usados", used + "]");
    std::string unfilled = "[";
    for (const auto& p : check.unfilledPlaceholders) unfilled += (unfilled.size() > 1 ? "," : "") + text(p);
    field("marcadores_sem_campo", unfilled + "]");
    field("mensagens", "{\"maior\":" + n(m.longest) + ",\"linha_da_maior\":" + n(m.longestLine.value()) +
                           ",\"acima_de_" + std::to_string(dispatch::MessageTable::kMensagemSize) +
                           "\":" + n(m.overLimit) + ",\"gsm7\":" + n(m.gsm7Messages) +
                           ",\"ucs2\":" + n(m.ucs2Messages) + ",\"partes_por_mensagem_max\":" + n(m.mostParts) +
                           ",\"partes_total\":" + n(m.totalParts) + ",\"partes_sao_estimativa\":true}");
    std::string findings = "[";
    for (const auto& f : check.findings) {
        if (findings.size() > 1) findings += ",";
        const bool blocking = dispatch::severityOf(f.kind) == dispatch::Severity::Blocking;
        findings += "{\"codigo\":" + jsonString(dispatch::findingCode(f.kind)) +
                    ",\"gravidade\":" + jsonString(blocking ? "bloqueio" : "aviso") + ",\"linha\":" + n(f.line.value());
        if (f.firstLine != batch::LineNumber()) findings += ",\"primeira_linha\":" + n(f.firstLine.value());
        if (f.count != 0) findings += ",\"quantidade\":" + n(f.count);
        if (!f.detail.empty()) findings += ",\"detalhe\":" + text(f.detail);
        findings += ",\"texto\":" + jsonString(findingText(check, f)) + "}";
    }
    field("achados", findings + "]");
    return out + "}\n";
}

std::string checkErrorJson(const std::string& file, const std::string& step, const std::string& textUtf8) {
    return "{\"versao\":" + n(kCheckJsonVersion) + ",\"arquivo\":" + jsonFileName(file) +
           ",\"resultado\":\"erro\",\"erro\":{\"etapa\":\"" + step + "\",\"texto\":" +
           jsonString(codepage::utf16ToUtf8(codepage::utf8ToUtf16(common::Utf8View(textUtf8))).bytes()) + "}}\n";
}

std::string checkErrorJson(const std::string& file, const batch::FileError& error) {
    const bool named = !error.path().empty();
    const char* step = !named ? "outro" : error.step() == batch::FileError::Step::Open ? "abrir" : "ler";
    return checkErrorJson(
        file, step,
        named ? batch::fileErrorText(error).bytes() : codepage::toUtf8(common::Cp1252View(error.what())).bytes());
}

int checkExitCode(const dispatch::BatchCheck& check) {
    switch (check.verdict()) {
        case dispatch::Verdict::Ok: return 0;
        case dispatch::Verdict::Warnings: return 1;
        case dispatch::Verdict::Blocking: return 2;
    }
    // An unlisted verdict counts as blocking, so a script does not take it for a pass.
    return 2;
}

}  // namespace cli
