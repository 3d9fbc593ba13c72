// Durable files on Windows: the owner-only access list in place of modes, FlushFileBuffers
// for fsync, MoveFileExW with write-through for the rename, LockFileEx for flock.
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <system_error>

#include "common/DurableFile.h"
#include "common/Files.h"
#include "common/MappedFile.h"
#include "common/PathText.h"
#include "common/windows/AccessList.h"
#include "common/windows/Native.h"

namespace common {
namespace {

using windows::errnoOf;
using windows::handleOf;

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), pathText(path).bytes());
}

[[noreturn]] void failLast(const std::filesystem::path& path) {
    fail(errnoOf(GetLastError()), path);
}

bool isFolder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Shared for deleting too: a finished journal is removed while its owner still holds it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock sits far past any data: Windows locks are mandatory, and a lock on the bytes
// themselves would keep a reader (the next start's check) from reading them.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool folderOpenToOthers(const std::filesystem::path& folder) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        fail(EACCES, folder);
    const bool open = windows::othersAllowed(dacl, owner).has_value();
    LocalFree(descriptor);
    return open;
}

}  // namespace

void makeOwnerOnlyFolder(const std::filesystem::path& folder) {
    windows::OwnerOnlyAccess access;
    if (!access.valid()) fail(EACCES, folder);
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (!partial.has_relative_path() || isFolder(partial)) continue;  // a drive, or there already
        if (!CreateDirectoryW(partial.c_str(), access.attributes()) && GetLastError() != ERROR_ALREADY_EXISTS)
            failLast(partial);
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) failLast(folder);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) fail(ENOTDIR, folder);
    if (!folderOpenToOthers(folder)) return;
    if (SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              access.acl(), nullptr) != ERROR_SUCCESS)
        fail(EACCES, folder);
    // Read back: a file system that takes the list without keeping it leaves the folder open.
    if (folderOpenToOthers(folder)) fail(EACCES, folder);
}

FileDescriptor createExclusive(const std::filesystem::path& path) {
    windows::OwnerOnlyAccess access;
    if (!access.valid()) fail(EACCES, path);
    // CREATE_NEW fails on anything in the name's place, a link included.
    FileDescriptor fd(
        windows::descriptorOf(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, access.attributes(),
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                              _O_RDWR | _O_BINARY));
    if (fd.get() < 0) fail(errno, path);
    return fd;
}

FileDescriptor openExisting(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        // A link opened as itself is not the file it names.
        if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            CloseHandle(handle);
            fail(ELOOP, path);
        }
    }
    FileDescriptor fd(windows::descriptorOf(handle, _O_RDWR | _O_BINARY));
    if (fd.get() < 0) fail(errno, path);
    return fd;
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    constexpr std::size_t kMost = 1u << 30;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t piece = bytes.size() - done < kMost ? bytes.size() - done : kMost;
        const int wrote = _write(fd, bytes.data() + done, static_cast<unsigned>(piece));
        if (wrote < 0) fail(errno, path);
        done += static_cast<std::size_t>(wrote);
    }
}

void syncFile(int fd, const std::filesystem::path& path, bool) {
    // Windows has one flush for data and metadata alike.
    if (!FlushFileBuffers(handleOf(fd))) failLast(path);
}

void syncFolder(const std::filesystem::path&) {
    // Nothing to do: the renames are made with MOVEFILE_WRITE_THROUGH, which returns only
    // once the move is on the disk, and NTFS journals its folder entries.
}

void writeAt(int fd, std::uint64_t offset, std::string_view bytes, const std::filesystem::path& path) {
    const __int64 end = _lseeki64(fd, 0, SEEK_CUR);
    if (end < 0 || _lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) fail(errno, path);
    writeAll(fd, bytes, path);
    if (_lseeki64(fd, end, SEEK_SET) < 0) fail(errno, path);
}

bool cloneInto(int, int) noexcept {
    return false;  // block cloning needs ReFS and a handful of calls; a copy serves
}

void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) failLast(to);
}

bool tryLockExclusive(int fd) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(handleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) failLast(to);
}

void lockExclusive(int fd, const std::filesystem::path& path) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(handleOf(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) failLast(path);
}

FileDescriptor openOrCreate(const std::filesystem::path& path) {
    windows::OwnerOnlyAccess access;
    if (!access.valid()) fail(EACCES, path);
    FileDescriptor fd(
        windows::descriptorOf(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, access.attributes(),
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                              _O_RDWR | _O_BINARY));
    if (fd.get() < 0) fail(errno, path);
    return fd;
}

bool pathTaken(const std::filesystem::path& path) {
    // The attributes of a link itself, not of what it names: a dangling link counts.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeHeld(FileDescriptor& fd, const std::filesystem::path& path) noexcept {
    // Deleted while still open and locked (every handle shares deletion), so nobody can
    // open it unlocked in between; the name goes with the last handle.
    DeleteFileW(path.c_str());
    if (fd.get() >= 0) closeFile(fd.release());
}

MappedFile::MappedFile(int fd) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(fd), &size) || size.QuadPart == 0) return;
    size_ = static_cast<std::size_t>(size.QuadPart);
    mapping_ = CreateFileMappingW(handleOf(fd), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping_ == nullptr) throw std::system_error(errnoOf(GetLastError()), std::generic_category(), "mmap");
    data_ = static_cast<const char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
    if (data_ == nullptr) {
        const DWORD error = GetLastError();
        CloseHandle(mapping_);
        mapping_ = nullptr;
        throw std::system_error(errnoOf(error), std::generic_category(), "mmap");
    }
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) UnmapViewOfFile(data_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
}

}  // namespace common
