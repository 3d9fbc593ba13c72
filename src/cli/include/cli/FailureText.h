#pragma once
// How remessa-cli words an error that ended a command, in UTF-8.
#include <exception>
#include <filesystem>
#include <string>

#include "cli/CommandLine.h"

namespace cli {

// A batch file that cannot be opened or read in the window's Portuguese; any other
// error by its message (Windows-1252, as the core libraries carry it).
std::string failureText(const std::exception& error);

// The connection settings: --config, or the window's own file.
std::filesystem::path settingsFileOf(const Options& options);

}  // namespace cli
