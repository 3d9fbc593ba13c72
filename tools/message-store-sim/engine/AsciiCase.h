#pragma once
// Keywords, type, option and procedure names compare without regard to case;
// they are ASCII, so only the ASCII letters fold.
#include <string>
#include <string_view>

namespace sim {

std::string asciiUpper(std::string_view s);
std::string asciiLower(std::string_view s);

}  // namespace sim
