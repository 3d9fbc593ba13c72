#pragma once
// Texts read as datetime values, as SQL Server reads them under a session's date format.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Numbers with '/', '-' or '.' between them are read in the session's DATEFORMAT order (mdy,
// dmy, ymd, ydm, myd, dym; a four-digit year first keeps that order's day and month, so
// 2027/02/03 is 2 March under dmy); yyyymmdd and ISO 8601's yyyy-mm-ddThh:mm:ss[.fff] read
// the same under every order. An optional time follows. A well formed text naming a moment
// datetime does not hold (before 1753, a 13th month, 30 February, 25 o'clock) is OutOfRange,
// anything else that does not read Malformed. The empty text is 1900-01-01, as SQL Server has it.
enum class DateTimeText { Valid, OutOfRange, Malformed };

struct DateTimeReading {
    DateTimeText kind = DateTimeText::Malformed;
    std::string value;  // when Valid: yyyy-mm-dd hh:mm:ss.fff, as SQL Server shows a datetime
};

DateTimeReading readDateTime(std::string_view text, std::string_view dateFormat);

// The datetime this many days after 1900-01-01 (what an int converts to), if datetime holds it.
std::optional<std::string> dateTimeFromDays(std::int64_t days);

}  // namespace sim
