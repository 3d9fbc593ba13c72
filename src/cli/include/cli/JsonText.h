#pragma once
#include <string>
#include <string_view>

namespace cli {

// A JSON string literal, quotes included; the text must be UTF-8.
std::string jsonString(std::string_view utf8);

}  // namespace cli
