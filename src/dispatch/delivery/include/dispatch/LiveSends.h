#pragma once
// Sends running now, as their journals show them: a journal its send still holds
// locked. Checking them and publishing a new journal take turns through one lock file
// in the delivery folder, so two sends of one file can never both start.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/FileDescriptor.h"
#include "common/Text.h"

namespace dispatch {

// Held while a send checks the live ones and publishes its own journal.
class FolderTurn {
public:
    explicit FolderTurn(const std::filesystem::path& folder);  // throws std::system_error

private:
    common::FileDescriptor fd_;
};

// When a live send reads a copy of this size and hash: the moment it started (seconds since the epoch).
std::optional<std::int64_t> liveSendOf(const std::filesystem::path& folder, std::uint64_t size, std::uint64_t hash);

// "A remessa <name> ja esta sendo enviada desde HH:MM:SS; nada foi enviado" (Windows-1252).
common::Cp1252Text liveSendText(const std::filesystem::path& batchFile, std::int64_t startedAt);

}  // namespace dispatch
