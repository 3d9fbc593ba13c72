#include "dispatch/FileHazards.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "batch/FileError.h"

namespace dispatch {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The full check reads the whole file line by line; most files hold none of these
// bytes, which a plain scan rules out far faster.
bool mayHoldHazards(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> chunk(kChunk + 1);
    char carried = 0;  // a CR at the end of the last chunk
    while (in) {
        in.read(chunk.data() + 1, kChunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        const char* begin = chunk.data() + 1;
        if (carried == '\r' && *begin != '\n') return true;
        if (std::memchr(begin, '\0', got) != nullptr || std::memchr(begin, '\x1A', got) != nullptr) return true;
        for (const char* cr = begin;
             (cr = static_cast<const char*>(std::memchr(cr, '\r', got - static_cast<std::size_t>(cr - begin)))) !=
             nullptr;
             ++cr)
            if (cr + 1 < begin + got && cr[1] != '\n') return true;
        carried = begin[got - 1];
    }
    return false;
}

std::string n(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

bool changesMessages(const Finding& finding) {
    switch (finding.kind) {
        case FindingKind::LoneCarriageReturns: return finding.line > batch::kTemplateLine;
        case FindingKind::CtrlZBeforeEnd:
        case FindingKind::NulBytes: return true;
        default: return false;
    }
}

std::string hazardText(const Finding& f) {
    const std::string at = "linha " + n(f.line.value()) + ": ";
    switch (f.kind) {
        case FindingKind::CtrlZBeforeEnd:
            return "um Ctrl-Z no in\xED"
                   "cio de uma linha encerra a leitura: " +
                   n(f.count) + " bytes depois dele n\xE3o ser\xE3o enviados";
        case FindingKind::NulBytes: return at + n(f.count) + " byte(s) NUL";
        case FindingKind::LoneCarriageReturns:
            return at + n(f.count) + " CR sem LF: o texto em volta \xE9 lido como uma linha s\xF3";
        default: return at + findingCode(f.kind);
    }
}

std::optional<common::Cp1252Text> fileHazardQuestion(const std::filesystem::path& path) {
    if (!mayHoldHazards(path)) return std::nullopt;
    BatchCheck check;
    try {
        check = checkBatchFile(path);
    } catch (const batch::FileError&) {
        return std::nullopt;
    }
    const Finding* first = nullptr;
    std::int64_t count = 0;
    for (const Finding& finding : check.findings) {
        if (!changesMessages(finding)) continue;
        ++count;
        // The file-wide Ctrl-Z comes first in the list, but it is the last thing in the file.
        if (first == nullptr || (first->line == batch::LineNumber() && finding.line != batch::LineNumber()))
            first = &finding;
    }
    if (first == nullptr) return std::nullopt;
    return common::Cp1252Text("O arquivo tem " + n(count) + " problema(s) que mudam as mensagens (" +
                              hazardText(*first) + "). Enviar mesmo assim ?");
}

bool acceptFileHazards(SendPort& window, const std::filesystem::path& path) {
    std::optional<common::Cp1252Text> question;
    window.readAway([&] { question = fileHazardQuestion(path); });
    return !question || window.askSimNao(*question);
}

}  // namespace dispatch
