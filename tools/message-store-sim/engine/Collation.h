#pragma once
// Text comparison by the database's collation.
#include <string_view>

namespace sim {

class Collation {
public:
    explicit Collation(bool caseSensitive) : caseSensitive_(caseSensitive) {}
    // '=' as SQL Server applies it: trailing blanks do not count; case only when sensitive.
    bool equal(std::string_view a, std::string_view b) const;

private:
    bool caseSensitive_;
};

}  // namespace sim
