#pragma once
// Files through plain descriptors on every platform: the calls return -1 or false and
// set errno as the C library does, so callers word their own messages. Paths are
// std::filesystem::path, which holds wide text on Windows, so any file name opens.
// Files that must survive a crash whole are in DurableFile.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Read only. `noWait` for a secret's file: a FIFO planted in its place cannot hang the tool.
int openForReading(const std::filesystem::path& file, bool noWait = false) noexcept;
// Appended to; made for the owner alone when it has to be made.
int openOwnerOnlyForAppend(const std::filesystem::path& file) noexcept;

// Reads what is there (0 at the end); an interrupted read is retried.
std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) noexcept;
// False when closing reported an error (a write the system could not finish).
bool closeFile(int fd) noexcept;

// A file for this process alone that is gone once closed (std::tmpfile's kind; on Windows
// in the user's temporary folder, where the C runtime's own would use the drive's root).
// Null with errno set when none can be made.
std::FILE* openTemporaryFile() noexcept;
// Moves to `offset` from the start, past 2 GB too (a long is 32 bits on Windows); false with errno set.
bool seekFile(std::FILE* file, std::uint64_t offset) noexcept;

struct FileStatus {
    bool regular = false;
    bool directory = false;
    std::int64_t modifiedNs = 0;  // since the epoch
};
std::optional<FileStatus> statusOf(int fd) noexcept;

// Nothing when only the file's owner may read or change the open file; else what lets
// others in, as the fix names it ("modo 0644"; the access list on Windows).
std::optional<std::string> accessByOthers(int fd);
// The command that leaves the file to its owner alone: "chmod 600 FILE", or icacls on Windows.
std::string ownerOnlyFix(const std::string& shownPath);

}  // namespace common
