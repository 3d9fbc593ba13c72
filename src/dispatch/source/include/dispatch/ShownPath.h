#pragma once
// A path as the log, the boxes and the captions show it: Windows-1252, like every text there.
#include <filesystem>
#include <string>

namespace dispatch {

std::string pathText(const std::filesystem::path& path);

}  // namespace dispatch
