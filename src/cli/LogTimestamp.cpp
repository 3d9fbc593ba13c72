/*
 * Formats log times by handing calendar fields to the common formatter.
 */
#include "cli/LogTimestamp.h"

#include "common/LogTimestamp.h"

#include "common/LocalTime.h"

namespace cli {

std::string logTimestamp(const std::tm& t) {
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return common::logTimestamp({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec});
}

std::string logTimestamp(std::time_t when) {
    return logTimestamp(common::localTime(when));
}

}  // namespace cli
