#include "cli/LogTimestamp.h"

#include <cstdio>

namespace cli {

std::string logTimestamp(const std::tm& t) {
    char text[80];
    if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0) {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                      t.tm_hour, t.tm_min, t.tm_sec);
    }
    return text;
}

std::string logTimestamp(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    return logTimestamp(local);
}

}  // namespace cli
