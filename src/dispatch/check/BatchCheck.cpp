#include "dispatch/BatchCheck.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "batch/ComposeMessage.h"
#include "batch/Record.h"
#include "common/CodePage.h"
#include "common/Trim.h"
#include "dispatch/MessageTable.h"
#include "dispatch/RepeatedPhones.h"
#include "dispatch/SmsParts.h"

namespace dispatch {

namespace {

constexpr int kFieldsKept = 6;  // telefone and par1..par5
constexpr std::int64_t kFewestDigits = 10;
constexpr std::int64_t kMostDigits = 13;
// Text files hold control bytes rarely; binary data and UTF-16 at every turn.
constexpr std::int64_t kNotTextShare = 20;  // one control byte in this many

bool isControl(unsigned char b) {
    return (b < 32 && b != '\t') || b == 127;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool startsWithPar(std::string_view text) {
    if (text.size() < 3) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(text[0]) == 'p' && lower(text[1]) == 'a' && lower(text[2]) == 'r';
}

// Every "$par...$"-like token of the template, in order, each once.
std::vector<std::string> placeholderTokens(std::string_view templ) {
    std::vector<std::string> tokens;
    for (std::size_t at = templ.find('$'); at != std::string_view::npos; at = templ.find('$', at + 1)) {
        const std::string_view rest = templ.substr(at + 1);
        if (!startsWithPar(rest)) continue;
        std::size_t end = 3;
        while (end < rest.size() && isNameChar(rest[end])) ++end;
        if (end == rest.size() || rest[end] != '$') continue;
        std::string token(templ.substr(at, end + 2));
        if (std::find(tokens.begin(), tokens.end(), token) == tokens.end()) tokens.push_back(token);
        at += end + 1;  // the closing '$' opens no token of its own
    }
    return tokens;
}

std::int64_t fieldCount(std::string_view line) {
    const std::string_view text = common::trimmed(line);
    const auto separators = std::count(text.begin(), text.end(), ';');
    return separators + (text.ends_with(';') ? 0 : 1);
}

// Non-blank text after the Ctrl-Z that ended the reading: lost to every send.
std::int64_t bytesAfterStop(const std::filesystem::path& path, std::uint64_t offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::int64_t rest = 0;
    bool text = false;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        ++rest;
        const auto b = static_cast<unsigned char>(*it);
        if (b > 32 && b != 0x1A) text = true;
    }
    return text ? rest : 0;
}

class Checker {
public:
    Checker(const std::filesystem::path& path, const OptOutList* list, std::optional<std::int64_t> storeWidth)
        : list_(list) {
        check_.path = path;
        check_.storeWidth = storeWidth;
    }

    BatchCheck run() {
        EncodingScan encoding = scanEncoding(check_.path);
        check_.encoding = encoding;
        batch::BatchFileReader reader(check_.path);
        while (auto line = reader.next()) take(*line);
        finish(reader.tally());
        return std::move(check_);
    }

private:
    void lineFinding(FindingKind kind, batch::LineNumber line, std::int64_t count = 0, std::string detail = {},
                     batch::LineNumber first = {}) {
        lineFindings_.push_back(Finding{kind, line, first, count, std::move(detail)});
    }
    void fileFinding(FindingKind kind, std::int64_t count = 0, std::string detail = {}, batch::LineNumber line = {}) {
        check_.findings.push_back(Finding{kind, line, {}, count, std::move(detail)});
    }

    void take(const batch::NonBlankLine& line) {
        std::int64_t nuls = 0, controls = 0;
        for (char c : line.text) {
            const auto b = static_cast<unsigned char>(c);
            if (b == 0) ++nuls;
            else if (isControl(b)) ++controls;
        }
        bytes_ += static_cast<std::int64_t>(line.text.size());
        controlBytes_ += nuls + controls;
        if (nuls > 0) lineFinding(FindingKind::NulBytes, line.number, nuls);
        if (controls > 0) lineFinding(FindingKind::ControlCharacters, line.number, controls);
        if (line.loneCarriageReturns > 0)
            lineFinding(FindingKind::LoneCarriageReturns, line.number, line.loneCarriageReturns);
        if (line.cutAtCtrlZ) lineFinding(FindingKind::CtrlZInsideLine, line.number);

        if (line.number == batch::kLayoutLine) {
            check_.hasLabel = true;
            check_.layoutLabel = line.text;
        } else if (line.number == batch::kTemplateLine) {
            check_.hasTemplate = true;
            check_.messageTemplate = line.text;
        } else {
            recipient(line);
        }
    }

    void recipient(const batch::NonBlankLine& line) {
        ++check_.recipientLines;
        const batch::Record record = batch::SplitRecipientLine(line.text);
        phone(record.telefone, line.number);
        if (list_ != nullptr && list_->lineOf(record.telefone)) check_.listedLines.push_back(line.number);
        if (const auto fields = fieldCount(line.text); fields > kFieldsKept)
            lineFinding(FindingKind::TooManyFields, line.number, fields);

        batch::composeMessageInto(message_, scratch_, check_.messageTemplate, record);
        if (common::isBlank(message_)) lineFinding(FindingKind::EmptyMessage, line.number);
        measure(message_, line.number);
    }

    void phone(const std::string& telefone, batch::LineNumber number) {
        if (telefone.empty()) {
            lineFinding(FindingKind::EmptyPhone, number);
            return;
        }
        if (!std::all_of(telefone.begin(), telefone.end(), isDigit)) {
            lineFinding(FindingKind::PhoneNotDigits, number, 0, telefone);
        } else if (const auto digits = static_cast<std::int64_t>(telefone.size()); digits < kFewestDigits) {
            lineFinding(FindingKind::PhoneTooShort, number, digits, telefone);
        } else if (digits > kMostDigits) {
            lineFinding(FindingKind::PhoneTooLong, number, digits, telefone);
        }
        phones_.add(telefone, number);
    }

    // Counted in the characters the file means: a UTF-8 file as decoded.
    void measure(const std::string& message, batch::LineNumber number) {
        SmsEstimate sms;
        std::int64_t length = 0;
        if (check_.encoding.encoding == TextEncoding::Utf8) {
            utf16_ = codepage::utf8ToUtf16(common::Utf8View(message));
            sms = estimateSms(utf16_);
            length = static_cast<std::int64_t>(utf16_.size());
        } else {
            // One byte is one character: no UTF-16 copy is needed to count it.
            sms = estimateSmsCp1252(message);
            length = static_cast<std::int64_t>(message.size());
        }
        MessageFigures& figures = check_.messages;
        if (length > figures.longest || figures.longestLine == batch::LineNumber()) {
            figures.longest = length;
            figures.longestLine = number;
        }
        if (length > static_cast<std::int64_t>(MessageTable::kMensagemSize)) ++figures.overLimit;
        if (check_.storeWidth && length > *check_.storeWidth) ++figures.overStoreWidth;
        ++(sms.gsm7 ? figures.gsm7Messages : figures.ucs2Messages);
        figures.mostParts = std::max(figures.mostParts, sms.parts);
        figures.totalParts += sms.parts;
    }

    void finish(const batch::ReadTally& tally) {
        check_.blankLines = tally.blankLines;
        const bool notText = controlBytes_ > 0 && controlBytes_ * kNotTextShare >= bytes_;
        if (notText) {
            fileFinding(FindingKind::NotText, controlBytes_);
            return;  // line by line it would only be noise
        }
        if (check_.recipientLines == 0) fileFinding(FindingKind::NoRecipients);
        if (check_.encoding.encoding == TextEncoding::Utf8) {
            fileFinding(FindingKind::Utf8Text);
            if (check_.encoding.firstUnconvertibleLine != batch::LineNumber())
                fileFinding(FindingKind::Utf8NotConvertible, 0, {}, check_.encoding.firstUnconvertibleLine);
        }
        if (tally.lineFeedEnds > 0 && tally.crLfEnds > 0) fileFinding(FindingKind::MixedLineEnds, tally.crLfEnds);
        if (tally.stoppedAtCtrlZ) {
            if (const auto lost = bytesAfterStop(check_.path, *tally.stoppedAtCtrlZ); lost > 0)
                fileFinding(FindingKind::CtrlZBeforeEnd, lost);
        }
        for (const std::string& token : placeholderTokens(check_.messageTemplate)) {
            static constexpr std::string_view kFilled[] = {"$par1$", "$par2$", "$par3$", "$par4$", "$par5$"};
            const auto filled = std::find(std::begin(kFilled), std::end(kFilled), token);
            if (filled == std::end(kFilled)) {
                check_.unfilledPlaceholders.push_back(token);
                fileFinding(FindingKind::UnfilledPlaceholder, 0, token, batch::kTemplateLine);
            }
        }
        for (int n = 1; n <= 5; ++n)
            if (check_.messageTemplate.find("$par" + std::to_string(n) + "$") != std::string::npos)
                check_.placeholdersUsed.push_back(n);
        if (check_.messages.overLimit > 0) fileFinding(FindingKind::LongMessages, check_.messages.overLimit);
        if (check_.messages.overStoreWidth > 0)
            fileFinding(FindingKind::OverStoreWidth, check_.messages.overStoreWidth);
        addRepeatedPhones();
        check_.findings.insert(check_.findings.end(), lineFindings_.begin(), lineFindings_.end());
    }

    // Within a line, findings come in the order the line is looked at.
    static int placeInLine(FindingKind kind) {
        switch (kind) {
            case FindingKind::NulBytes: return 0;
            case FindingKind::ControlCharacters: return 1;
            case FindingKind::LoneCarriageReturns: return 2;
            case FindingKind::CtrlZInsideLine: return 3;
            case FindingKind::DuplicatePhone: return 5;
            case FindingKind::TooManyFields: return 6;
            case FindingKind::EmptyMessage: return 7;
            default: return 4;  // what is wrong with the phone itself
        }
    }

    // The repeats are known only once every line is read; they join the other
    // findings of their lines in place.
    void addRepeatedPhones() {
        std::vector<Finding> repeats;
        for (auto& repeat : phones_.takeRepeats())
            repeats.push_back(
                Finding{FindingKind::DuplicatePhone, repeat.line, repeat.firstLine, 0, std::move(repeat.telefone)});
        if (repeats.empty()) return;
        std::vector<Finding> merged;
        merged.reserve(lineFindings_.size() + repeats.size());
        std::merge(std::make_move_iterator(lineFindings_.begin()), std::make_move_iterator(lineFindings_.end()),
                   std::make_move_iterator(repeats.begin()), std::make_move_iterator(repeats.end()),
                   std::back_inserter(merged), [](const Finding& a, const Finding& b) {
                       return a.line != b.line ? a.line < b.line : placeInLine(a.kind) < placeInLine(b.kind);
                   });
        lineFindings_ = std::move(merged);
    }

    BatchCheck check_;
    const OptOutList* list_;
    std::vector<Finding> lineFindings_;
    RepeatedPhones phones_;
    std::u16string utf16_;
    std::string message_;  // the message of the line in hand, and the buffer composing it
    std::string scratch_;
    std::int64_t bytes_ = 0;
    std::int64_t controlBytes_ = 0;
};

}  // namespace

Severity severityOf(FindingKind kind) {
    return kind == FindingKind::NotText || kind == FindingKind::NoRecipients ? Severity::Blocking : Severity::Warning;
}

const char* findingCode(FindingKind kind) {
    switch (kind) {
        case FindingKind::NotText: return "nao_texto";
        case FindingKind::NoRecipients: return "sem_destinatarios";
        case FindingKind::Utf8Text: return "utf8";
        case FindingKind::Utf8NotConvertible: return "utf8_nao_conversivel";
        case FindingKind::MixedLineEnds: return "fins_de_linha_mistos";
        case FindingKind::CtrlZBeforeEnd: return "ctrl_z_antes_do_fim";
        case FindingKind::UnfilledPlaceholder: return "marcador_sem_campo";
        case FindingKind::LongMessages: return "mensagens_longas";
        case FindingKind::OverStoreWidth: return "mensagens_acima_do_tamanho_maximo";
        case FindingKind::NulBytes: return "byte_nul";
        case FindingKind::ControlCharacters: return "caractere_de_controle";
        case FindingKind::LoneCarriageReturns: return "cr_isolado";
        case FindingKind::CtrlZInsideLine: return "ctrl_z_na_linha";
        case FindingKind::EmptyPhone: return "telefone_vazio";
        case FindingKind::PhoneNotDigits: return "telefone_nao_numerico";
        case FindingKind::PhoneTooShort: return "telefone_curto";
        case FindingKind::PhoneTooLong: return "telefone_longo";
        case FindingKind::DuplicatePhone: return "telefone_repetido";
        case FindingKind::TooManyFields: return "campos_demais";
        case FindingKind::EmptyMessage: return "mensagem_vazia";
    }
    return "?";
}

Verdict BatchCheck::verdict() const {
    if (findings.empty()) return Verdict::Ok;
    const bool blocking = std::any_of(findings.begin(), findings.end(),
                                      [](const Finding& f) { return severityOf(f.kind) == Severity::Blocking; });
    return blocking ? Verdict::Blocking : Verdict::Warnings;
}

BatchCheck checkBatchFile(const std::filesystem::path& path, const OptOutList* list,
                          std::optional<std::int64_t> storeWidth) {
    return Checker(path, list, storeWidth).run();
}

}  // namespace dispatch
