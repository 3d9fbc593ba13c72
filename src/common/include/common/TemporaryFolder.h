#pragma once
// A private folder for the process's own copies: made fresh, for the owner alone, under
// $TMPDIR (absolute) or /tmp; under the user's temporary folder on Windows.
#include <filesystem>
#include <string_view>

namespace common {

// The folder's name starts with `prefix`; empty with errno set when none could be made.
// Under `parent` instead when one is given.
std::filesystem::path makePrivateTemporaryFolder(std::string_view prefix, const std::filesystem::path& parent = {});

// Waits until `fd` has something to read (or its end), or a stop is asked for. On
// Windows, where a pipe cannot be waited on with a stop, it returns at once and the
// read itself waits. False with errno set when waiting failed.
bool waitReadable(int fd);

inline constexpr int kStandardInput = 0;

}  // namespace common
