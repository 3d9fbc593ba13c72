#pragma once
// remessa-cli's help: the overview of every command, and each command's own usage.
#include <optional>
#include <string>

#include "cli/CommandLine.h"

namespace cli {

// The command's usage, or the overview without one. UTF-8, in this platform's words.
std::string helpText(std::optional<Command> command = std::nullopt);

}  // namespace cli
