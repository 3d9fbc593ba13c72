#pragma once
// The window takes no arguments; --help and --version only print and end.
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace app {

// The exit status when the process should end without a window: 0 after --help or
// --version, 2 after any other argument (with a short error on `err`).
std::optional<int> handleCommandLine(const std::vector<std::string_view>& arguments, std::ostream& out,
                                     std::ostream& err);

}  // namespace app
