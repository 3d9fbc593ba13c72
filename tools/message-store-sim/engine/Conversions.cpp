/*
 * Reads integers and date texts strictly: the whole text must fit the expected form, and failure
 * comes back as a value rather than an exception. The date check walks a single position through
 * the text; digits() moves it forward past each number, and validTime() gets whatever follows the
 * day and its blanks.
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

// Reads 1..maxDigits digits at s[pos].
std::optional<int> digits(std::string_view s, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits) {
    // Digits beyond maxDigits are left unread for the caller to trip over: in "2024/123" the month
    // takes 12, and the 3 then fails the separator check. pos stays advanced even when too few
    // digits were found.
    const std::size_t start = pos;
    int value = 0;
    while (pos < s.size() && isDigit(s[pos]) && pos - start < maxDigits) value = value * 10 + (s[pos++] - '0');
    if (pos - start < minDigits) return std::nullopt;
    return value;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month indexes the table, so it must already be 1 to 12; the caller tests that earlier in the
    // same && chain.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool validTime(std::string_view s) {
    std::size_t pos = 0;
    const auto hour = digits(s, pos, 1, 2);
    if (!hour || pos >= s.size() || s[pos++] != ':') return false;
    const auto minute = digits(s, pos, 2, 2);
    if (!minute || *hour > 23 || *minute > 59) return false;
    if (pos == s.size()) return true;
    if (s[pos++] != ':') return false;
    const auto second = digits(s, pos, 2, 2);
    if (!second || *second > 59) return false;
    if (pos == s.size()) return true;
    if (s[pos++] != '.') return false;
    // One to three digits must end the text: "10:20:30.1234" leaves the 4 unread and is refused.
    return digits(s, pos, 1, 3) && pos == s.size();
}

}  // namespace

std::size_t utf8Characters(std::string_view utf8) {
    std::size_t n = 0;
    // "é" is the bytes C3 A9; A9 masked with C0 gives 80, so only C3 is counted.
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
    std::int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps a long text from overflowing the 64-bit value.
        // 2147483648 must pass here because "-2147483648" is a valid int; without the minus it
        // fails after the loop.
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
    // from_chars stops quietly at the first character it can't use, so "12.5" would read as 12
    // without the test on ptr.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

DateTimeText classifyDateTimeText(std::string_view text) {
    text = trimBlanks(text);
    std::size_t pos = 0;
    const auto year = digits(text, pos, 4, 4);
    if (!year || pos >= text.size()) return DateTimeText::Malformed;
    const char separator = text[pos++];
    if (separator != '/' && separator != '-') return DateTimeText::Malformed;
    const auto month = digits(text, pos, 1, 2);
    if (!month || pos >= text.size() || text[pos++] != separator) return DateTimeText::Malformed;
    const auto day = digits(text, pos, 1, 2);
    if (!day) return DateTimeText::Malformed;
    // Well formed but not a day datetime holds (before 1753, a 13th month, 30 February):
    // SQL Server's out-of-range error rather than its conversion error.
    const bool inRange =
        *year >= 1753 && *month >= 1 && *month <= 12 && *day >= 1 && *day <= daysInMonth(*year, *month);
    // The time is checked before the range result is returned, so a malformed time on an
    // impossible day counts as Malformed, not OutOfRange.
    if (pos < text.size()) {
        if (text[pos] != ' ') return DateTimeText::Malformed;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (!validTime(text.substr(pos))) return DateTimeText::Malformed;
    }
    return inRange ? DateTimeText::Valid : DateTimeText::OutOfRange;
}

}  // namespace sim
