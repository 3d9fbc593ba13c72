#pragma once
// The date of a schedule row, as the date editor enters it: a calendar day, no time of day.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace dispatch {

using ScheduleDate = std::chrono::year_month_day;

// The years SQL Server's datetime holds: the store refuses a send date before 1753.
inline constexpr int kFirstScheduleYear = 1753;
inline constexpr int kLastScheduleYear = 9999;

// A real calendar day inside those years (31/02/2024 is not one).
bool isValidScheduleDate(const ScheduleDate& date);

// "dd/MM/yyyy", ten characters.
std::string scheduleDateText(const ScheduleDate& date);

// Reads "dd/MM/yyyy" exactly (two, two and four digits); nullopt for anything
// else and for a day that does not exist.
std::optional<ScheduleDate> parseScheduleDate(std::string_view text);

}  // namespace dispatch
