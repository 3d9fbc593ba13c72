#pragma once
// The send's private copy of its batch file, beside its journal: the send reads it and
// recovery rebuilds the report from it, so nothing done to the original afterwards
// changes what either can name. Owner-only, locked while its send holds it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/FileDescriptor.h"
#include "dispatch/FileFingerprint.h"

namespace dispatch {

class BatchCopy {
public:
    // <name>.remessa in `folder`, made owner-only and exclusive and locked at once (under the
    // folder's turn, so the next start never takes it for left over). Throws std::system_error.
    static BatchCopy reserve(const std::filesystem::path& folder, const std::string& name);
    // Fills it from `original`: a reflink where the file system has them, else a copy,
    // synced. False when `original` cannot be opened: the send's own reading then says why.
    // Throws std::system_error when the copy cannot be written.
    bool fill(const std::filesystem::path& original);

    BatchCopy(BatchCopy&&) noexcept = default;
    BatchCopy& operator=(BatchCopy&&) noexcept = default;

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t hash() const { return hash_; }  // FNV-1a, as FileFingerprint's
    // The original's fingerprint as it was copied; nullopt when it changed while it was read.
    const std::optional<FileFingerprint>& originalPrint() const { return originalPrint_; }
    // Its send's report is in place, or nothing was sent.
    void remove() noexcept;

private:
    BatchCopy(std::filesystem::path path, common::FileDescriptor fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    std::filesystem::path path_;
    common::FileDescriptor fd_;
    std::uint64_t size_ = 0;
    std::uint64_t hash_ = 0;
    std::optional<FileFingerprint> originalPrint_;
    bool removed_ = false;
};

}  // namespace dispatch
