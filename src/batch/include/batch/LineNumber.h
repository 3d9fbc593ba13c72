#pragma once
#include "common/Ordinal.h"

namespace batch {

// A batch file's non-blank line number, as the log and the report show it: 1 for the
// layout label, 2 for the template, 3 for the first recipient; 0 before the first line.
using LineNumber = common::Ordinal<struct LineNumberKind, int>;

inline constexpr LineNumber kLayoutLine{1};
inline constexpr LineNumber kTemplateLine{2};

}  // namespace batch
