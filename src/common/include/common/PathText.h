#pragma once
// Paths as UTF-8 text and back: on POSIX the bytes as they are, on Windows the
// wide file name converted, so an accented name survives either way.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/Text.h"

namespace common {

Utf8Text pathText(const std::filesystem::path& path);
std::filesystem::path pathFromText(Utf8View utf8);

// The program's arguments after its name, as UTF-8 (on Windows from the wide command line).
std::vector<std::string> commandArguments(int argc, char** argv);

}  // namespace common
