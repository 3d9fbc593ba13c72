#pragma once
// The one trimming rule of the tool: every byte of value 32 or less
// (blank, tab and all other control bytes) goes at both ends.
#include <string_view>

namespace common {

// A view into `text`; keep the text alive while the view is used.
std::string_view trimmed(std::string_view text);

// True when nothing but bytes of value 32 or less is left.
bool isBlank(std::string_view text);

}  // namespace common
