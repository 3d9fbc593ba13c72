#pragma once
// What tells one boot of the machine from the next, for records that may have been
// lost with the system's cache: Linux's boot_id; on Windows, which has none, the moment
// of the boot to the second (the clock less the time since the boot), which can only
// err towards "another boot", the cautious side. Empty when it cannot be told.
#include <string>

namespace common {

std::string bootIdentity();

}  // namespace common
