#pragma once
// The tool's per-user folders: $XDG_CONFIG_HOME/remessa and $XDG_DATA_HOME/remessa
// (by the XDG base directory rules), %APPDATA%\remessa and %LOCALAPPDATA%\remessa on Windows.
#include <filesystem>
#include <string>

namespace common {

// Where the settings file lives.
std::filesystem::path settingsFolder();
// Where delivery reports and journals live, under "entregas".
std::filesystem::path dataFolder();

// The login name of the user running the tool (UTF-8), or the user's number where it has none.
std::string userName();

}  // namespace common
