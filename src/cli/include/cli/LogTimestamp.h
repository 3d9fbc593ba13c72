#pragma once
// The activity log's timestamp, as the window writes it.
#include <ctime>
#include <string>

namespace cli {

// "dd/MM/yyyy HH:mm:ss" in local time, or the date alone at exactly 00:00:00.
std::string logTimestamp(std::time_t when);
std::string logTimestamp(const std::tm& local);

}  // namespace cli
