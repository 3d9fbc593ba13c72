#pragma once
#include <string>
#include <vector>

namespace sim {

struct Login {
    std::string name;
    std::string password;
    std::string defaultDatabase;
};

struct Config {
    std::vector<Login> logins;
    std::vector<std::string> databases;  // the databases that exist
    bool caseSensitive = false;          // collation of text comparisons; SQL Server's default is insensitive
    std::string serverName = "MSGSTORE";
    std::string storePath = ":memory:";  // the SQLite file behind the store
};

}  // namespace sim
