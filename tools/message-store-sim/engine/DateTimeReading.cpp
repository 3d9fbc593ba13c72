/*
 * Reads a datetime text into a Moment and writes it back in one fixed form. The text goes down one
 * of two paths: a T sends it to the ISO reader, otherwise it is split at its first blank into a
 * date and a time. The readers judge shape and fill the Moment without checking ranges; holds()
 * checks those afterwards, which is what separates Malformed from OutOfRange. Fields that no
 * reader sets keep the defaults of 1900-01-01 00:00:00.000. Day counts take a separate arithmetic
 * route but end in the same check and the same writer.
 */
#include "DateTimeReading.h"

#include <array>
#include <cstdio>
#include <vector>

#include "AsciiCase.h"

namespace sim {
namespace {

constexpr int kFirstYear = 1753, kLastYear = 9999;
constexpr int kTwoDigitYearCutoff = 2049;  // SQL Server's default: 00-49 are 20xx, 50-99 19xx

struct Moment {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The month is tested before the day because daysInMonth() indexes its table with month - 1, and a
// 13th month would read past the end. Hours, minutes and seconds need no lower bound since they
// come from unsigned digit runs.
bool holds(const Moment& m) {
    return m.year >= kFirstYear && m.year <= kLastYear && m.month >= 1 && m.month <= 12 && m.day >= 1 &&
           m.day <= daysInMonth(m.year, m.month) && m.hour <= 23 && m.minute <= 59 && m.second <= 59;
}

std::string written(const Moment& m) {
    std::array<char, 32> out{};
    std::snprintf(out.data(), out.size(), "%04d-%02d-%02d %02d:%02d:%02d.%03d", m.year, m.month, m.day, m.hour,
                  m.minute, m.second, m.millisecond);
    return out.data();
}

// A run of digits at pos: its value and how many there were.
struct Number {
    int value = 0;
    std::size_t digits = 0;
};

// Stops at maxDigits and leaves further digits at pos for the caller to trip over. With at most
// four digits asked for, the value cannot overflow. A count of zero means there was no number at
// pos.
Number number(std::string_view s, std::size_t& pos, std::size_t maxDigits) {
    Number n;
    while (pos < s.size() && isDigit(s[pos]) && n.digits < maxDigits) {
        n.value = n.value * 10 + (s[pos++] - '0');
        ++n.digits;
    }
    return n;
}

// hh:mm[:ss[.fff]] with an optional AM or PM; false when it is not that shape.
bool readTime(std::string_view s, Moment& m) {
    std::size_t pos = 0;
    const Number hour = number(s, pos, 2);
    // The colon is consumed by the test itself, so the minutes start at pos. A bare hour such as
    // "10" is refused here.
    if (hour.digits == 0 || pos >= s.size() || s[pos++] != ':') return false;
    const Number minute = number(s, pos, 2);
    if (minute.digits == 0) return false;
    m.hour = hour.value;
    m.minute = minute.value;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        const Number second = number(s, pos, 2);
        if (second.digits == 0) return false;
        m.second = second.value;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            const Number fraction = number(s, pos, 3);
            if (fraction.digits == 0) return false;
            // The digits are a decimal fraction, so their count sets the scale: .5 is 500 ms, .05
            // is 50 and .005 is 5. A fourth digit stays unread and fails the AM/PM test below.
            m.millisecond = fraction.value * (fraction.digits == 1 ? 100 : fraction.digits == 2 ? 10 : 1);
        }
    }
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos == s.size()) return true;
    const std::string half = asciiUpper(s.substr(pos));
    if (half != "AM" && half != "PM") return false;
    // With a half given the hour is on the 12-hour clock, so "13:00 PM" is malformed, whereas
    // "25:00" without one passes here and is left to holds(). 12 AM becomes 0, 12 PM stays 12 and
    // 1 PM becomes 13.
    if (m.hour > 12) return false;
    if (half == "AM" && m.hour == 12) m.hour = 0;
    if (half == "PM" && m.hour < 12) m.hour += 12;
    return true;
}

// The number of digits decides, not the value: "49" is 2049 and "50" is 1950, but "0049" stays 49
// and later falls out of range.
int fullYear(const Number& year) {
    if (year.digits > 2) return year.value;
    return year.value <= kTwoDigitYearCutoff % 100 ? 2000 + year.value : 1900 + year.value;
}

// Three numbers with one separator between them, read in the session's order.
bool readSeparatedDate(std::string_view s, std::string_view order, Moment& m) {
    std::size_t pos = 0;
    std::array<Number, 3> parts{};
    char separator = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (pos >= s.size()) return false;
            const char c = s[pos++];
            // The first separator may be any of the three; the second must repeat it, so
            // "02/03-2027" does not read.
            if (separator == 0 && c != '/' && c != '-' && c != '.') return false;
            if (separator != 0 && c != separator) return false;
            separator = c;
        }
        parts[i] = number(s, pos, 4);
        // Three digits fit no field. Four are let through here and refused further down unless the
        // field turns out to be the year.
        if (parts[i].digits == 0 || parts[i].digits == 3) return false;
    }
    if (pos != s.size()) return false;
    std::string fields(order);
    if (parts[0].digits == 4) {
        // A four-digit year first: day and month keep the order they have in the setting.
        fields = order.find('m') < order.find('d') ? "ymd" : "ydm";
    }
    // The i-th letter of the order names the field of the i-th number: "03/02/27" under dmy gives
    // day 3, month 2 and year 2027.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (fields[i] == 'y') m.year = fullYear(parts[i]);
        else if (parts[i].digits > 2) return false;
        else if (fields[i] == 'm') m.month = parts[i].value;
        else m.day = parts[i].value;
    }
    return true;
}

// yyyymmdd (or yymmdd): the same under every setting.
bool readUnseparatedDate(std::string_view s, Moment& m) {
    // Shape is settled before m is touched, so a text that fails here can still be tried as a
    // separated date with the defaults intact.
    if (s.size() != 8 && s.size() != 6) return false;
    for (char c : s)
        if (!isDigit(c)) return false;
    std::size_t pos = 0;
    // Month and day take the last four digits, leaving four for the year in "20270203" and two in
    // "270203".
    const std::size_t yearDigits = s.size() - 4;
    m.year = fullYear(number(s, pos, yearDigits));
    m.month = number(s, pos, 2).value;
    m.day = number(s, pos, 2).value;
    return true;
}

// yyyy-mm-ddThh:mm:ss[.fff], every part written out.
bool readIso8601(std::string_view s, Moment& m) {
    const std::size_t t = s.find_first_of("Tt");
    // A T at index 10 also proves that the text has at least eleven characters, which makes the
    // fixed indexes here and in the digit check valid.
    if (t != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!isDigit(s[i])) return false;
    std::size_t pos = 0;
    m.year = number(s, pos, 4).value;
    ++pos;
    m.month = number(s, pos, 2).value;
    ++pos;
    m.day = number(s, pos, 2).value;
    const std::string_view time = s.substr(t + 1);
    // readTime() would accept missing seconds, one-digit parts and blanks, so the stricter layout
    // is enforced before handing over.
    if (time.size() < 8 || time[2] != ':' || time[5] != ':' || time.find(' ') != std::string_view::npos) return false;
    return readTime(time, m);
}

}  // namespace

DateTimeReading readDateTime(std::string_view text, std::string_view dateFormat) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    Moment m;
    bool read = true;
    if (text.find_first_of("Tt") != std::string_view::npos) {
        read = readIso8601(text, m);
    } else if (!text.empty()) {
        const std::size_t blank = text.find(' ');
        std::string_view date = text.substr(0, blank);
        std::string_view time = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        // The first blank may stand before AM or PM, as in "10:30 PM", so the whole text becomes
        // the time and not just the part after the blank.
        if (date.find(':') != std::string_view::npos) {  // a time alone is on 1900-01-01
            time = text;
            date = {};
        }
        while (!time.empty() && time.front() == ' ') time.remove_prefix(1);
        // The unseparated form goes first as it ignores the session's order; a date holding
        // separators fails its digit test and falls to the second reader.
        if (!date.empty()) read = readUnseparatedDate(date, m) || readSeparatedDate(date, dateFormat, m);
        if (read && !time.empty()) read = readTime(time, m);
    }
    if (!read) return {DateTimeText::Malformed, {}};
    if (!holds(m)) return {DateTimeText::OutOfRange, {}};
    return {DateTimeText::Valid, written(m)};
}

std::optional<std::string> dateTimeFromDays(std::int64_t days) {
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm), 1900-01-01 being -25567.
    const std::int64_t z = days - 25567 + 719468;
    // Division truncates toward zero, so a negative z is shifted first to round down: z = -1 gives
    // era -1, not 0.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years run from March here, which puts the leap day last. For days = 0, z is 693901, era 4,
    // doe 109513, yoe 299 and doy 306; mp is then 10, which gives day 1, month 1 and year 1900.
    const std::int64_t mp = (5 * doy + 2) / 153;
    Moment m;
    m.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began before them, hence the added
    // 1.
    m.year = static_cast<int>(yoe + era * 400 + (m.month <= 2 ? 1 : 0));
    if (!holds(m)) return std::nullopt;
    return written(m);
}

}  // namespace sim
