/*
 * Reads fields of a query's first row by name or position and turns their stored text into
 * integers on demand. The named readers go through one lookup, which raises DatabaseError when
 * there is no row or no such column; integer() and integerAt() then share one strict conversion.
 */
#include "gateway/QueryResult.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "common/CodePage.h"
#include "gateway/DatabaseError.h"

namespace gateway {
namespace {

// A char(n) column comes padded with spaces; any other byte around a number is not a number.
std::string_view withoutSpacePadding(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const std::optional<std::string>& QueryResult::value(const std::string& name) const {
    if (eof_) throw DatabaseError("Nenhum registro para ler o campo '" + name + "'");
    // Letter case is ignored, and of two columns with the same name the first is read.
    const auto found = std::find_if(
        row_.begin(), row_.end(), [&](const Column& column) { return codepage::sameIgnoringCase(column.first, name); });
    if (found == row_.end()) throw DatabaseError("Campo '" + name + "' nao encontrado");
    return found->second;
}

std::int64_t QueryResult::asInteger(const std::optional<std::string>& value, const std::string& name) {
    // NULL is 0, but an empty or all-space text goes on to the error below.
    if (!value) return 0;
    const std::string_view text = withoutSpacePadding(*value);
    std::int64_t number = 0;
    if (!text.empty()) {
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, number);
        // The parse must use up the whole text: "42  " gives 42, while "42.0" stops at the dot and
        // a number beyond 64 bits sets ec, so both raise.
        if (ec == std::errc{} && ptr == end) return number;
    }
    throw DatabaseError("O valor do campo '" + name + "' nao e um numero inteiro");
}

std::int64_t QueryResult::integer(const std::string& name) const {
    return asInteger(value(name), name);
}

std::string QueryResult::text(const std::string& name) const {
    return value(name).value_or(std::string{});
}

std::int64_t QueryResult::integerAt(std::size_t index) const {
    if (eof_ || index >= row_.size()) throw DatabaseError("Campo " + std::to_string(index) + " nao encontrado");
    return asInteger(row_[index].second, row_[index].first);
}

}  // namespace gateway
