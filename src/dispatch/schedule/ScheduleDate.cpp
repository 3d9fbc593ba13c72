/*
 * Converts schedule dates to and from their fixed ten-character text, with one validity check that
 * parsing also applies. Text that is malformed and days that do not exist both come back as
 * nullopt.
 */
#include "dispatch/ScheduleDate.h"

#include <cstdio>

namespace dispatch {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The caller must have checked that from + count lies within the text; a sign or a blank fails
// like any other non-digit.
std::optional<int> digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

bool isValidScheduleDate(const ScheduleDate& date) {
    const int year = static_cast<int>(date.year());
    // ok() knows month lengths and leap years: 29/02/2024 passes, 29/02/2023 does not.
    return date.ok() && year >= kFirstScheduleYear && year <= kLastScheduleYear;
}

std::string scheduleDateText(const ScheduleDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return text;
}

std::optional<ScheduleDate> parseScheduleDate(std::string_view text) {
    // The length is tested first, so the fixed positions read from here on exist.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    const auto day = digitsAt(text, 0, 2);
    const auto month = digitsAt(text, 3, 2);
    const auto year = digitsAt(text, 6, 4);
    if (!day || !month || !year) return std::nullopt;
    const ScheduleDate date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                            std::chrono::day{static_cast<unsigned>(*day)}};
    if (!isValidScheduleDate(date)) return std::nullopt;
    return date;
}

}  // namespace dispatch
