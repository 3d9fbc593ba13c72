#pragma once
// What tells a batch file apart from another one with the same count: its size,
// its modification time and a hash of its bytes.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace dispatch {

struct FileFingerprint {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch
    std::uint64_t hash = 0;       // FNV-1a over every byte
    bool operator==(const FileFingerprint&) const = default;
};

// nullopt when the file cannot be opened or read.
std::optional<FileFingerprint> fingerprintFile(const std::filesystem::path& path);

}  // namespace dispatch
