#pragma once
// What the simulator tells clients it is: SQL Server 2019 (15.0.2000), as drivers check it.
#include <cstdint>

namespace sim::tds {

constexpr std::uint8_t kServerVersion[4] = {15, 0, 0x07, 0xD0};  // major, minor, build high, build low
constexpr const char* kProgramName = "Microsoft SQL Server";
constexpr const char* kDefaultLanguage = "us_english";

}  // namespace sim::tds
