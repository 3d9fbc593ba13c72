#pragma once
// Files that must survive a crash whole: created owner-only and exclusively,
// synced before they count, renamed into place without replacing anything.
// Failures throw std::system_error with the path and the system's reason.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/FileDescriptor.h"

namespace common {

// Each missing level is made owner-only; the last level is made owner-only even when it was there.
void makeOwnerOnlyFolder(const std::filesystem::path& folder);

// A new owner-only file for writing; never an existing file, never through a link.
FileDescriptor createExclusive(const std::filesystem::path& path);
// Opens an existing file for reading and writing, not through a link.
FileDescriptor openExisting(const std::filesystem::path& path);

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path);
// Writes at `offset` without moving where the next writeAll appends.
void writeAt(int fd, std::uint64_t offset, std::string_view bytes, const std::filesystem::path& path);
// Makes `to` share `from`'s blocks (a reflink) where the file system can; false where it cannot.
bool cloneInto(int from, int to) noexcept;
// Data reaches the disk (fdatasync); `full` also syncs the file's metadata (fsync).
void syncFile(int fd, const std::filesystem::path& path, bool full = false);
// The folder's entries reach the disk, so a rename or an unlink in it is durable.
void syncFolder(const std::filesystem::path& folder);
// Fails when `to` exists.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Takes the place of `to`, whole, whether or not it exists.
void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive advisory lock held until the descriptor closes; false when another holds it.
bool tryLockExclusive(int fd);
// The same, waiting for another holder to let go.
void lockExclusive(int fd, const std::filesystem::path& path);
// An owner-only file opened or made for reading and writing, not through a link.
FileDescriptor openOrCreate(const std::filesystem::path& path);

bool pathTaken(const std::filesystem::path& path);

// Removes a file this process holds open, its lock held until the file is gone; failures
// are ignored. POSIX keeps the descriptor; Windows deletes it while open and then closes
// it, as a file deleted while open keeps its name until the last handle goes.
void removeHeld(FileDescriptor& fd, const std::filesystem::path& path) noexcept;

}  // namespace common
