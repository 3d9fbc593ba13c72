#pragma once
// The texts a scheduled send derives from a schedule row.
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/ScheduleDate.h"

namespace dispatch {

struct ScheduleRow;

// "yyyy/MM/dd " and the time text, taken by character position from the
// "dd/MM/yyyy" date text; positions past its end give nothing ("// 14:30").
std::string scheduleText(std::string_view dateText, std::string_view hrEnvio);
std::string scheduleText(const ScheduleRow& row);

// The text the check reads: the date text, one blank, the time text.
std::string scheduleEntryText(const ScheduleRow& row);

struct ScheduleMoment {
    ScheduleDate date;
    std::optional<int> hour;  // both empty when the time was left blank
    std::optional<int> minute;
};

// Reads "d/M/yyyy h:m" with blanks skipped before and between the numbers;
// one or two digits for day, month, hours and minutes, hours 0-23, minutes 0-59.
// The time may be left blank, the date may not.
std::optional<ScheduleMoment> readScheduleDateTime(std::string_view text);

}  // namespace dispatch
