/*
 * Counts UTF-8 characters and reads 32-bit integers from text, giving nullopt instead of throwing
 * when a text does not convert. The two integer readers differ in tolerance: one takes blanks and
 * an empty text, the other wants the whole text to be a number.
 */
#include "Conversions.h"

#include <charconv>

namespace sim {
namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::size_t utf8Characters(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

std::optional<std::int32_t> textToInt(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty()) return 0;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;  // SQL Server reads a lone sign as zero
    // Wider than the result so that 2147483648 fits: "-2147483648" passes the check in the loop
    // and is negated, while "2147483648" is refused after it. Stopping there also keeps long digit
    // runs from overflowing.
    std::int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> literalToInt(std::string_view digits) {
    std::int32_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace sim
