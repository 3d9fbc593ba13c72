#pragma once
// The activity log's timestamp, one format for the window and the terminal alike.
#include <string>

namespace common {

// A local date and time of day to the second, as a calendar and a clock show them.
struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "dd/MM/yyyy HH:mm:ss", or the date alone when the time of day is exactly 00:00:00.
std::string logTimestamp(const LocalDateTime& when);

}  // namespace common
