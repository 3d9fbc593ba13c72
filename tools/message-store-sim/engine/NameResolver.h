#pragma once
// Which names refer to the message store's objects, by the database's collation.
#include "Ast.h"
#include "Collation.h"
#include "sim/Config.h"

namespace sim {

class NameResolver {
public:
    explicit NameResolver(const Config& config) : config_(config), names_(config.caseSensitive) {}
    bool isApiUserTable(const ObjectName& name) const { return refersTo(name, "vexa_usuario"); }
    bool isNewDocProcedure(const ObjectName& name) const { return refersTo(name, "cliente_NewDoc"); }
    bool sameName(const std::string& a, const std::string& b) const { return names_.equal(a, b); }
    // The configured spelling of a database, or empty when it does not exist.
    std::string database(const std::string& name) const {
        for (const auto& d : config_.databases)
            if (names_.equal(d, name)) return d;
        return {};
    }

private:
    // [[server.]db.]schema.]object with schema dbo and a database that exists.
    bool refersTo(const ObjectName& name, const char* object) const {
        const auto& p = name.parts;
        if (p.empty() || p.size() > 4 || !names_.equal(p.back(), object)) return false;
        if (p.size() >= 2 && !p[p.size() - 2].empty() && !names_.equal(p[p.size() - 2], "dbo")) return false;
        if (p.size() >= 3 && !p[p.size() - 3].empty() && database(p[p.size() - 3]).empty()) return false;
        if (p.size() == 4 && !names_.equal(p[0], config_.serverName)) return false;
        return true;
    }

    const Config& config_;
    Collation names_;
};

}  // namespace sim
