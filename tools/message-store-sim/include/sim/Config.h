#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct Login {
    std::string name;
    std::string password;
    std::string defaultDatabase;
    std::string language = "us_english";  // the login's default language (CREATE LOGIN ... DEFAULT_LANGUAGE)
};

struct Config {
    std::vector<Login> logins;
    std::vector<std::string> databases;  // the databases that exist
    bool caseSensitive = false;          // collation of text comparisons; SQL Server's default is insensitive
    std::string serverName = "MSGSTORE";
    std::string storePath = ":memory:";  // the SQLite file behind the store
    // Widths in characters of cliente_NewDoc's text parameters, by name without '@'; a longer
    // value fails with 2628 as a too narrow column would. Those not listed take any length.
    std::vector<std::pair<std::string, std::size_t>> columnWidths;
    // Declared widths of cliente_NewDoc's text parameters (varchar(n)): a longer value is cut
    // to it without an error, as SQL Server binds it.
    std::vector<std::pair<std::string, std::size_t>> parameterWidths;
    // Read every login as if its client named no language (as Microsoft's drivers and pytds
    // send it), so that the login's default language holds even for FreeTDS, which names one.
    bool ignoreClientLanguage = false;
};

}  // namespace sim
