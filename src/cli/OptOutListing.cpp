// bloqueados: the list as scripts and people read it.
#include <string>

#include "cli/JsonText.h"
#include "cli/OptOutCommands.h"
#include "common/CodePage.h"
#include "common/PathText.h"
#include "dispatch/OptOutList.h"

namespace cli {
namespace {

constexpr const char* kProgram = "remessa-cli: ";
// These double as exit codes: showing the whole list also ends with kListed, and kRefused covers
// both a refused list and an argument that is no phone.
constexpr int kListed = 0;
constexpr int kNotListed = 1;
constexpr int kRefused = 2;

// The list file is edited by people: UTF-8 as a rule, an old Windows editor's bytes otherwise.
std::string text(std::string_view bytes) {
    // Valid UTF-8 passes through untouched; any other bytes are converted from Windows-1252, since
    // jsonString accepts only UTF-8.
    return codepage::isValidUtf8(bytes) ? std::string(bytes) : codepage::toUtf8(common::Cp1252View(bytes)).bytes();
}

// "dd/mm/aaaa" as JSON's "aaaa-mm-dd", null without one.
std::string jsonDate(std::string_view date) {
    if (date.empty()) return "null";
    // Cut by position, so a date that isn't empty must have the full ten characters: "05/11/2024"
    // gives "2024-11-05".
    return "\"" + std::string(date.substr(6, 4)) + "-" + std::string(date.substr(3, 2)) + "-" +
           std::string(date.substr(0, 2)) + "\"";
}

std::string jsonEntry(int line, const dispatch::OptOutLine& entry) {
    return "{\"telefone\":" + jsonString(text(entry.phone)) + ",\"linha\":" + std::to_string(line) +
           ",\"data\":" + jsonDate(entry.date) +
           ",\"motivo\":" + (entry.reason.empty() ? std::string("null") : jsonString(text(entry.reason))) + "}";
}

// The line `number` of the text, read as the list reads it.
dispatch::OptOutLine lineNumbered(std::string_view listText, int number) {
    // The walk goes on past the match to the end of the text; a number it never meets leaves a
    // default entry.
    dispatch::OptOutLine found;
    dispatch::forEachOptOutLine(listText, [&](int n, std::string_view, const dispatch::OptOutLine& line) {
        if (n == number) found = line;
    });
    return found;
}

int lookUp(const Options& options, const dispatch::OptOutLoad& load, std::ostream& out, std::ostream& err) {
    const std::string& given = options.phones.front();
    // Checked before the lookup, so a mistyped number ends with 2 and can't pass for "not listed",
    // which is 1.
    if (!dispatch::listedPhone(given)) {
        err << kProgram << "não é um telefone: " << given << "\n";
        return kRefused;
    }
    const auto line = load.list.lineOf(given);
    const dispatch::OptOutLine entry = line ? lineNumbered(load.text, *line) : dispatch::OptOutLine{};
    if (options.json) {
        // "telefone" here is the number as typed, while "entrada", present only on a match, holds
        // it as the list has it.
        out << "{\"versao\":1,\"telefone\":" << jsonString(given) << ",\"na_lista\":" << (line ? "true" : "false");
        if (line) out << ",\"entrada\":" << jsonEntry(*line, entry);
        out << "}\n";
    } else if (line) {
        out << "Está na lista : " << text(entry.phone) << " (linha " << *line << "; "
            << (entry.date.empty() ? std::string("sem data") : "desde " + std::string(entry.date))
            << (entry.reason.empty() ? std::string() : "; motivo : " + text(entry.reason)) << ")\n";
    } else {
        out << "Não está na lista : " << given << "\n";
    }
    return line ? kListed : kNotListed;
}

}  // namespace

int runBloqueados(const Options& options, std::ostream& out, std::ostream& err) {
    const std::filesystem::path path = dispatch::defaultOptOutPath();
    const auto load = dispatch::loadOptOutList(path);
    // Stop before anything reaches `out`, so a script never takes a refused list for an empty one.
    if (load.state == dispatch::OptOutLoad::State::Refused) {
        err << kProgram << codepage::toUtf8(load.problem) << "\n";
        return kRefused;
    }
    // Warnings go to `err`, keeping `out` parseable, and come before the branch so that a single
    // lookup shows them too.
    for (const int line : load.unreadable)
        err << kProgram << "linha " << line << " da lista ignorada (não é um telefone)\n";
    if (!options.phones.empty()) return lookUp(options, load, out, err);

    // One phone a line, as written, for scripts; or every entry as JSON.
    std::string entries;
    // JSON entries are gathered first because they sit inside an object written after the walk;
    // plain phones go straight out.
    dispatch::forEachOptOutLine(load.text, [&](int number, std::string_view, const dispatch::OptOutLine& line) {
        if (line.kind != dispatch::OptOutLine::Kind::Phone) return;
        if (!options.json) {
            out << text(line.phone) << "\n";
            return;
        }
        // jsonEntry never returns an empty string, so an empty `entries` means the first entry,
        // which takes no comma.
        if (!entries.empty()) entries += ',';
        entries += jsonEntry(number, line);
    });
    if (options.json) {
        std::string skipped;
        for (const int line : load.unreadable) skipped += (skipped.empty() ? "" : ",") + std::to_string(line);
        out << "{\"versao\":1,\"arquivo\":" << jsonString(common::pathText(path).bytes()) << ",\"telefones\":["
            << entries << "],\"distintos\":" << load.list.size() << ",\"linhas_ignoradas\":[" << skipped << "]}\n";
    }
    // `quiet` drops only this summary; the warnings about ignored lines still appear.
    if (!options.quiet)
        err << kProgram << "lista de bloqueio : " << load.list.size() << " telefone(s) (" << common::pathText(path)
            << ")\n";
    return kListed;
}

}  // namespace cli
