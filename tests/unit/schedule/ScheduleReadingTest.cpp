#include <gtest/gtest.h>

#include "dispatch/ScheduleTable.h"
#include "dispatch/ScheduleText.h"

namespace {

using namespace std::chrono;
using dispatch::readScheduleDateTime;

struct ReadingCase {
    const char* text;
    bool reads;
    int hour = -1;  // -1: no time expected
    int minute = -1;
};

// The joined "date blank time" texts the check meets.
const ReadingCase kCases[] = {
    {"25/12/2010 08:00", true, 8, 0},
    {"25/12/2010 23:59", true, 23, 59},
    {"25/12/2010 00:00", true, 0, 0},
    {"25/12/2010 ", true},
    {"25/12/2010      ", true},
    {"25/12/2010", true},
    {"25/12/2010  8:30", true, 8, 30},  // blank hours place
    {"25/12/2010 8: 5", true, 8, 5},    // blank minutes place
    {"25/12/2010 8 : 5 ", true, 8, 5},
    {"25/12/2010 1:2", true, 1, 2},  // single digits
    {"25/12/2010 08:3 ", true, 8, 3},
    {"  25/12/2010 08:00", true, 8, 0},
    {"25/12/2010 24:00", false},
    {"25/12/2010 12:60", false},
    {"25/12/2010 99:99", false},
    {"25/12/2010 12:", false},  // hours only
    {"25/12/2010 12:  ", false},
    {"25/12/2010 12", false},   // no colon
    {"25/12/2010 :30", false},  // minutes only
    {"25/12/2010   :30", false},
    {"25/12/2010  :  ", false},    // colon and nothing else
    {"25/12/2010 1 2:30", false},  // blank inside the hours
    {"25/12/2010 12:3 0", false},  // blank inside the minutes
    {"25/12/2010 123:0", false},
    {"25/12/2010 12:30x", false},
    {"25/12/2010 12:30:00", false},
    {"25/12/2010 -1:30", false},
    {" 14:30", false},  // a time without a date
    {" ", false},       // neither date nor time
    {"", false},
    {"31/02/2024 08:00", false},  // no such day
    {"29/02/2023 08:00", false},
    {"29/02/2024 08:00", true, 8, 0},
    {"00/01/2024 08:00", false},
    {"01/13/2024 08:00", false},
    {"01/01/0000 08:00", false},
    {"1/1/2024 8:00", true, 8, 0},
    {"01/01/24 08:00", false},
};

TEST(ScheduleReading, CaseTable) {
    for (const ReadingCase& c : kCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const auto moment = readScheduleDateTime(c.text);
        ASSERT_EQ(moment.has_value(), c.reads);
        if (!moment) continue;
        EXPECT_EQ(moment->hour.value_or(-1), c.hour);
        EXPECT_EQ(moment->minute.value_or(-1), c.minute);
    }
}

TEST(ScheduleReading, DateIsReadDayBeforeMonth) {
    const auto moment = readScheduleDateTime("05/03/2024 14:07");
    ASSERT_TRUE(moment);
    EXPECT_EQ(moment->date, year{2024} / March / 5);
}

// The check joins the row's own texts; a row with no date fails like a bad time.
TEST(ScheduleReading, RowsAsTheCheckJoinsThem) {
    struct RowCase {
        std::optional<dispatch::ScheduleDate> date;
        const char* hr;
        bool reads;
    };
    const RowCase rows[] = {
        {year{2010} / December / 25, "08:00", true},
        {year{2010} / December / 25, "", true},
        {year{2010} / December / 25, " 8:30", true},
        {year{2010} / December / 25, "24:00", false},
        {std::nullopt, "14:30", false},
        {std::nullopt, "", false},
    };
    for (const RowCase& c : rows) {
        dispatch::ScheduleRow row;
        row.dt_envio = c.date;
        row.hr_envio = c.hr;
        SCOPED_TRACE(dispatch::scheduleEntryText(row));
        EXPECT_EQ(readScheduleDateTime(dispatch::scheduleEntryText(row)).has_value(), c.reads);
    }
}

}  // namespace
