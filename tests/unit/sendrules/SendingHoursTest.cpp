// The sending hours of the settings: how their values read and which moments they allow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/SendingHours.h"

namespace dispatch {
namespace {

// Table tests that run a pair of texts, the hours and the days, through parseSendingHours. The
// first test checks the outcome: no hours at all, hours whose text() is a normal form of the
// input, or a problem with no hours. The second takes the parsed hours and asks allows() about
// single minutes of the week. Every row parses afresh, so the rows share no state and their order
// does not matter.
TEST(SendingHoursParsing, ValuesThatReadAndValuesThatDoNot) {
    struct Case {
        const char* horario;
        const char* dias;
        bool set;
        const char* text;  // nullptr: a problem
    };
    // The expected text shows the normal form. Days alone stand for 00:00-23:59, five days in a
    // row become seg-sex, "SEG,Sex" stays a list of two, and dom-sab is dropped because it leaves
    // no day out.
    const std::vector<Case> cases = {
        {"", "", false, ""},
        {"  ", " ", false, ""},
        {"08:00-18:00", "", true, "08:00-18:00"},
        {" 08:00 - 18:30 ", "", true, "08:00-18:30"},
        {"22:00-06:00", "", true, "22:00-06:00"},
        {"", "seg ter qua qui sex", true, "00:00-23:59, seg-sex"},
        {"08:00-18:00", "SEG,Sex", true, "08:00-18:00, seg sex"},
        {"08:00-18:00", "seg-sex", true, "08:00-18:00, seg-sex"},
        {"08:00-18:00", "dom seg sab", true, "08:00-18:00, dom seg sab"},
        {"08:00-18:00", "dom-sab", true, "08:00-18:00"},
        {"8:00-18:00", "", true, nullptr},
        {"08:00", "", true, nullptr},
        {"08:00-24:00", "", true, nullptr},
        {"08:60-18:00", "", true, nullptr},
        {"08:00-08:00", "", true, nullptr},
        {"08h00-18h00", "", true, nullptr},
        {"", "segunda", true, nullptr},
        {"", "seg-feriado", true, nullptr},
    };
    for (const Case& c : cases) {
        const SendingHoursLoad load = parseSendingHours(c.horario, c.dias);
        if (c.text == nullptr) {
            EXPECT_FALSE(load.problem.empty()) << c.horario << " / " << c.dias;
            // A problem must come without hours, so a caller cannot go on with half-read values.
            // The set field is not looked at for these rows.
            EXPECT_FALSE(load.hours);
            continue;
        }
        EXPECT_TRUE(load.problem.empty()) << c.horario << " / " << c.dias << ": " << load.problem;
        EXPECT_EQ(load.hours.has_value(), c.set) << c.horario << " / " << c.dias;
        if (load.hours) {
            EXPECT_EQ(load.hours->text().bytes(), c.text);
        }
    }
}

TEST(SendingHoursMoments, BothEndsCountAndHoursPastMidnightBelongToTheDayTheyStart) {
    // The order gives dom the value 0 and sab 6, the numbers allows() receives as its day.
    enum Day { dom, seg, ter, qua, qui, sex, sab };
    struct Case {
        const char* horario;
        const char* dias;
        int day, hour, minute;
        bool allowed;
    };
    // The last minute counts whole: with 08:00-18:00, 18:00 is allowed and 18:01 is not. That is
    // why days alone, read as 00:00-23:59, cover sab to its last minute and stop at dom 0:00. The
    // range sex-seg takes in sex, sab, dom and seg, so ter is refused.
    const std::vector<Case> cases = {
        {"08:00-18:00", "", qua, 8, 0, true},
        {"08:00-18:00", "", qua, 18, 0, true},
        {"08:00-18:00", "", qua, 18, 1, false},
        {"08:00-18:00", "", qua, 7, 59, false},
        {"08:00-18:00", "", dom, 12, 0, true},
        {"08:00-18:00", "seg-sex", dom, 12, 0, false},
        {"08:00-18:00", "seg-sex", sab, 12, 0, false},
        {"08:00-18:00", "seg-sex", sex, 12, 0, true},
        {"08:00-18:00", "sex-seg", dom, 12, 0, true},  // a range that wraps the week
        {"08:00-18:00", "sex-seg", ter, 12, 0, false},
        {"", "sab", sab, 0, 0, true},
        {"", "sab", sab, 23, 59, true},
        {"", "sab", dom, 0, 0, false},
        {"22:00-06:00", "", ter, 23, 30, true},
        {"22:00-06:00", "", ter, 5, 0, true},
        {"22:00-06:00", "", ter, 12, 0, false},
        {"22:00-06:00", "sex", sab, 2, 0, true},   // Friday night's hours
        {"22:00-06:00", "sex", sex, 2, 0, false},  // Thursday night's
        {"22:00-06:00", "sex", sex, 23, 0, true},
    };
    for (const Case& c : cases) {
        const auto hours = parseSendingHours(c.horario, c.dias).hours;
        // Stops the test here, since the next line dereferences the hours.
        ASSERT_TRUE(hours) << c.horario << " / " << c.dias;
        EXPECT_EQ(hours->allows(c.day, c.hour, c.minute), c.allowed)
            << c.horario << " / " << c.dias << " day " << c.day << " " << c.hour << ":" << c.minute;
    }
}

}  // namespace
}  // namespace dispatch
