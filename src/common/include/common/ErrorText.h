#pragma once
#include <string>

namespace common {

// The system error's reason in Portuguese (UTF-8), as the tool words it everywhere; a rare
// one keeps the system's own words with its number, to look it up by.
std::string errorText(int errorNumber);

}  // namespace common
