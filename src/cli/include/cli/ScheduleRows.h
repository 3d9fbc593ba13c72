#pragma once
// The schedule of `programar`: one --linha QTD,DD/MM/AAAA,HH:MM per row, as an
// operator would type it into the grid's three cells.
#include <string>
#include <vector>

#include "dispatch/ScheduleTable.h"

namespace cli {

// Appends the rows to the open table, in order. An empty part leaves its cell
// empty. Throws UsageError for what the grid's editors would not take: a quantity
// that is not a whole number from 0 up, a date that is not a calendar day, a
// time of more than five characters.
void fillSchedule(dispatch::ScheduleTable& tmp, const std::vector<std::string>& rows);

}  // namespace cli
