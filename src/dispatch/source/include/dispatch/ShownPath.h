#pragma once
// A path as the log, the boxes and the captions show it: in Windows-1252, like every text there.
#include <exception>
#include <filesystem>

#include "common/Text.h"

namespace dispatch {

common::Cp1252Text pathText(const std::filesystem::path& path);

// The message of an error from the platform layer (a file, a folder), which is UTF-8.
common::Cp1252Text platformErrorText(const std::exception& error);

}  // namespace dispatch
