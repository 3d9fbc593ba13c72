#pragma once
// The local calendar time of a moment, by the system's time zone.
#include <ctime>

namespace common {

std::tm localTime(std::time_t when) noexcept;

}  // namespace common
