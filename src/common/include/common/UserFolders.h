#pragma once
// The tool's per-user folders: $XDG_CONFIG_HOME/remessa and $XDG_DATA_HOME/remessa
// (by the XDG base directory rules), %APPDATA%\remessa and %LOCALAPPDATA%\remessa on Windows.
#include <filesystem>

namespace common {

// Where the settings file lives.
std::filesystem::path settingsFolder();
// Where delivery reports and journals live, under "entregas".
std::filesystem::path dataFolder();

}  // namespace common
