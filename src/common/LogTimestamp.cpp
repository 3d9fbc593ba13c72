#include "common/LogTimestamp.h"

#include <cstdio>

namespace common {

std::string logTimestamp(const LocalDateTime& t) {
    // Digits only, never the locale's: the log reads the same on every system.
    char text[80];
    if (t.hour == 0 && t.minute == 0 && t.second == 0) {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.day, t.month, t.year);
    } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                      t.second);
    }
    return text;
}

}  // namespace common
