#include "gateway/QueryResult.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "gateway/DatabaseError.h"

namespace gateway {
namespace {

// Column names compare as SQL Server's default collation does: case aside.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

const std::optional<std::string>& QueryResult::value(const std::string& name) const {
    if (eof_) throw DatabaseError("Nenhum registro para ler o campo '" + name + "'");
    const auto found =
        std::find_if(row_.begin(), row_.end(), [&](const Column& column) { return sameName(column.first, name); });
    if (found == row_.end()) throw DatabaseError("Campo '" + name + "' nao encontrado");
    return found->second;
}

std::int64_t QueryResult::asInteger(const std::optional<std::string>& value, const std::string& name) {
    if (!value) return 0;
    const std::string& text = *value;
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    std::int64_t number = 0;
    if (first != std::string::npos) {
        const char* begin = text.data() + first;
        const char* end = text.data() + last + 1;
        const auto [ptr, ec] = std::from_chars(begin, end, number);
        if (ec == std::errc{} && ptr == end) return number;
    }
    throw DatabaseError("O valor do campo '" + name + "' nao e um numero inteiro");
}

std::int64_t QueryResult::integer(const std::string& name) const { return asInteger(value(name), name); }

std::string QueryResult::text(const std::string& name) const { return value(name).value_or(std::string{}); }

std::int64_t QueryResult::integerAt(std::size_t index) const {
    if (eof_ || index >= row_.size()) throw DatabaseError("Campo " + std::to_string(index) + " nao encontrado");
    return asInteger(row_[index].second, row_[index].first);
}

}  // namespace gateway
