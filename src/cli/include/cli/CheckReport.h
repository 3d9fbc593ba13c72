#pragma once
// The pre-send check as remessa-cli prints it: text for people, JSON for scripts.
#include <cstddef>
#include <string>

#include "dispatch/BatchCheck.h"

namespace cli {

// Findings listed in the text before the rest is only counted.
inline constexpr std::size_t kFindingsShown = 100;

// UTF-8 text; the file's own texts with control bytes written as \xNN, so that
// nothing in a file can drive the terminal.
std::string checkText(const dispatch::BatchCheck& check);
// One JSON object and a line end.
std::string checkJson(const dispatch::BatchCheck& check);
// One finding in words, UTF-8.
std::string findingText(const dispatch::BatchCheck& check, const dispatch::Finding& finding);

// 0 OK, 1 warnings, 2 blocking.
int checkExitCode(const dispatch::BatchCheck& check);

}  // namespace cli
