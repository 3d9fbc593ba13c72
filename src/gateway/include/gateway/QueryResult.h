#pragma once
// The first row of an opened query, read by column name.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gateway {

class QueryResult {
public:
    using Column = std::pair<std::string, std::optional<std::string>>;  // name, value (nullopt: NULL)

    QueryResult() = default;  // no row
    explicit QueryResult(std::vector<Column> firstRow) : row_(std::move(firstRow)), eof_(false) {}

    // True when the query gave no row.
    bool eof() const { return eof_; }
    // The named column of the first row; NULL reads 0 / empty. A missing column,
    // no row, or a value that is not an integer raises DatabaseError.
    std::int64_t integer(const std::string& name) const;
    std::string text(const std::string& name) const;
    std::int64_t integerAt(std::size_t index) const;  // for unnamed columns

private:
    const std::optional<std::string>& value(const std::string& name) const;
    static std::int64_t asInteger(const std::optional<std::string>& value, const std::string& name);

    std::vector<Column> row_;
    bool eof_ = true;
};

}  // namespace gateway
