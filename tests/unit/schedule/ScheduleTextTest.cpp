/*
 * Checks the conversions between stored dates and times and their texts. scheduleText turns a
 * day-first date into a year-first one by cutting at fixed positions and adds the time unchanged,
 * while scheduleEntryText keeps the day first. The date functions are checked in both directions,
 * and parsing must refuse whatever is not a full, real day within the range.
 */
#include <gtest/gtest.h>

#include "dispatch/ScheduleDate.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/ScheduleText.h"

namespace {

using namespace std::chrono;

TEST(ScheduleText, FromDateAndTimeTexts) {
    struct Case {
        const char* date;
        const char* hr;
        const char* expected;
    };
    // The year is cut from the seventh character on, so 25/12/20 gives the year 20. In 25/1 only
    // the day and a month of one digit are left, and the empty year still gets its slash.
    const Case cases[] = {
        {"25/12/2010", "14:30", "2010/12/25 14:30"},
        {"25/12/2010", "", "2010/12/25 "},
        {"25/12/2010", " 8: 5", "2010/12/25  8: 5"},  // the time text goes as stored
        {"", "14:30", "// 14:30"},
        {"", "", "// "},
        {"25/12/20", "08:00", "20/12/25 08:00"},  // positions past the end give nothing
        {"25/1", "08:00", "/1/25 08:00"},
        {"2", "", "//2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + "|" + c.hr);
        EXPECT_EQ(dispatch::scheduleText(c.date, c.hr), c.expected);
    }
}

TEST(ScheduleText, FromRow) {
    dispatch::ScheduleRow row;
    row.dt_envio = year{2010} / December / 5;
    row.hr_envio = "09:30";
    EXPECT_EQ(dispatch::scheduleText(row), "2010/12/05 09:30");
    EXPECT_EQ(dispatch::scheduleEntryText(row), "05/12/2010 09:30");
    // Without a date the year-first text keeps its two slashes, while the entry text keeps just
    // the space.
    row.dt_envio.reset();
    EXPECT_EQ(dispatch::scheduleText(row), "// 09:30");
    EXPECT_EQ(dispatch::scheduleEntryText(row), " 09:30");
}

TEST(ScheduleDate, TextAndBack) {
    struct Case {
        dispatch::ScheduleDate date;
        const char* text;
    };
    const Case cases[] = {
        {year{2010} / December / 25, "25/12/2010"},
        {year{2024} / March / 5, "05/03/2024"},
        {year{1753} / January / 1, "01/01/1753"},
        {year{9999} / December / 31, "31/12/9999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dispatch::scheduleDateText(c.date), c.text);
        EXPECT_EQ(dispatch::parseScheduleDate(c.text), c.date) << c.text;
    }
}

TEST(ScheduleDate, ParseRefusesWhatIsNoDay) {
    // 31/12/1752 is the day before the earliest date taken, 01/01/1753. Single digits, other
    // separators and a trailing space are refused too.
    for (const char* text :
         {"31/02/2024", "29/02/2023", "00/01/2024", "01/00/2024", "01/13/2024", "01/01/0000", "31/12/1752",
          "01/01/0001", "1/1/2024", "01-01-2024", "01/01/2024 ", "", "  /  /    ", "ab/cd/efgh"}) {
        EXPECT_FALSE(dispatch::parseScheduleDate(text)) << '"' << text << '"';
    }
    EXPECT_TRUE(dispatch::parseScheduleDate("29/02/2024"));
}

}  // namespace
