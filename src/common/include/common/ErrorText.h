#pragma once
#include "common/Text.h"

namespace common {

// The system error's reason in Portuguese (UTF-8), as the tool words it everywhere; a rare
// one keeps the system's own words with its number, to look it up by.
Utf8Text errorText(int errorNumber);

}  // namespace common
