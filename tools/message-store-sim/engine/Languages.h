#pragma once
// The server's languages, as sys.syslanguages lists them: what SET LANGUAGE and a login's
// default language set for a session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct Language {
    const char* name;   // what @@LANGUAGE shows
    const char* alias;  // SET LANGUAGE takes either
    const char* dateFormat;
    std::int64_t dateFirst;
};

// By name or alias, without case; nullopt for a language the server does not have.
std::optional<Language> findLanguage(std::string_view nameOrAlias);

const Language& defaultLanguage();  // us_english

}  // namespace sim
