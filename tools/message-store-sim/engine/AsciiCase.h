#pragma once
// Keywords, type, option and procedure names compare without regard to case;
// they are ASCII, so only the ASCII letters fold.
#include <string>
#include <string_view>

namespace sim {

std::string asciiUpper(std::string_view s);
std::string asciiLower(std::string_view s);

// Equal once folded, without building the folded copies.
bool asciiEqualNoCase(std::string_view a, std::string_view b);

}  // namespace sim
