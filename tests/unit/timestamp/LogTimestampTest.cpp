/*
 * Checks how a local date and time becomes log text: the day comes first, a year such as 999 is
 * padded to 0999, and the time is left out only when hour, minute and second are all zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/LogTimestamp.h"

namespace {

TEST(LogTimestamp, DayFirstZeroPaddedAndTheDateAloneAtMidnight) {
    struct Case {
        common::LocalDateTime when;
        std::string text;
    };
    const Case cases[] = {
        {{2024, 3, 5, 14, 7, 9}, "05/03/2024 14:07:09"}, {{2024, 12, 31, 23, 59, 59}, "31/12/2024 23:59:59"},
        {{2024, 3, 5, 0, 0, 0}, "05/03/2024"},           {{2024, 3, 5, 0, 0, 1}, "05/03/2024 00:00:01"},
        {{2024, 3, 5, 0, 1, 0}, "05/03/2024 00:01:00"},  {{2024, 3, 5, 1, 0, 0}, "05/03/2024 01:00:00"},
        {{999, 1, 2, 3, 4, 5}, "02/01/0999 03:04:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(common::logTimestamp(c.when), c.text) << c.text;
}

}  // namespace
