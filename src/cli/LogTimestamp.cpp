#include "cli/LogTimestamp.h"

#include "common/LogTimestamp.h"

namespace cli {

std::string logTimestamp(const std::tm& t) {
    return common::logTimestamp({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec});
}

std::string logTimestamp(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    return logTimestamp(local);
}

}  // namespace cli
