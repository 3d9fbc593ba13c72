#pragma once
// The per-user folders of the XDG base directory rules.
#include <filesystem>

namespace common {

// The folder the variable names (XDG_CONFIG_HOME, XDG_DATA_HOME) when it holds an
// absolute path, else `underHome` in $HOME; with no HOME either, `underHome` as it is.
std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& underHome);

}  // namespace common
