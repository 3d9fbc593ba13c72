/*
 * Looks up languages in a fixed table by name or alias and lists their names. Results are copies
 * whose pointers lead to string literals, so they stay valid for the whole run.
 */
#include "Languages.h"

#include <array>

#include "AsciiCase.h"
#include "sim/Engine.h"

namespace sim {
namespace {

// The languages whose date order differs in ways a client may meet; their names are
// sys.syslanguages's, in UTF-8.
constexpr std::array<Language, 6> kLanguages{{
    {"us_english", "English", "mdy", 7},
    {"Deutsch", "German", "dmy", 1},
    {"Fran\xC3\xA7"
     "ais",
     "French", "dmy", 1},
    {"British", "British English", "dmy", 1},
    {"Portugu\xC3\xAAs", "Portuguese", "dmy", 7},
    {"Portugu\xC3\xAAs (Brasil)", "Brazilian", "dmy", 7},
}};

}  // namespace

std::optional<Language> findLanguage(std::string_view nameOrAlias) {
    const std::string wanted = asciiLower(std::string(nameOrAlias));
    for (const Language& l : kLanguages)
        if (asciiLower(l.name) == wanted || asciiLower(l.alias) == wanted) return l;
    return std::nullopt;
}

std::optional<std::string> serverLanguageName(std::string_view nameOrAlias) {
    if (const auto l = findLanguage(nameOrAlias)) return l->name;
    return std::nullopt;
}

std::string serverLanguages() {
    std::string out;
    for (const Language& l : kLanguages) out += (out.empty() ? "" : ", ") + std::string(l.name);
    return out;
}

const Language& defaultLanguage() {
    // The default is the table's first row, so reordering the table changes it.
    return kLanguages.front();
}

}  // namespace sim
