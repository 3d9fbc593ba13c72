/*
 * Creates, writes, syncs, renames and locks files on Linux, and maps them for reading. To replace
 * a file durably, a caller writes the new one, syncs it, renames it into place and then syncs the
 * folder; in another order a crash could leave the name on incomplete data. Most failures are
 * thrown as a system_error with the errno value and the path, while the functions that return bool
 * report theirs as false.
 */
#include "common/DurableFile.h"
#include "common/MappedFile.h"
#include "common/PathText.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace common {
namespace {

constexpr mode_t kOwnerOnlyFolder = 0700;
constexpr mode_t kOwnerOnlyFile = 0600;

// The error number comes in by value, so building the path's text cannot change it through errno.
[[noreturn]] void fail(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), pathText(path).bytes());
}

}  // namespace

// Creates the missing folders from the top down: for /a/b it tries /, /a and /a/b. EEXIST is
// accepted at each step, which also covers another process creating the same folder meanwhile.
void makeOwnerOnlyFolder(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST) fail(errno, partial);
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) fail(errno, folder);
    // EEXIST above may also have come from a plain file of that name, so the type is checked here.
    if (!S_ISDIR(status.st_mode)) fail(ENOTDIR, folder);
    // Only the last folder is tightened; existing parents keep their modes. 0755 leaves 055 under
    // the mask and is changed, 0700 leaves 0 and is not.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), kOwnerOnlyFolder) != 0) fail(errno, folder);
    // Being able to list it is not enough: the files are created in it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) fail(errno, folder);
}

FileDescriptor createExclusive(const std::filesystem::path& path) {
    // O_EXCL makes the check and the creation one step, so two processes cannot both create the
    // name. O_CLOEXEC keeps the descriptor out of programs started later.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerOnlyFile));
    if (fd.get() < 0) fail(errno, path);
    return fd;
}

FileDescriptor openExisting(const std::filesystem::path& path) {
    // With O_NOFOLLOW a symbolic link as the last part of the path fails instead of opening its
    // target.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) fail(errno, path);
    return fd;
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from what was accepted.
        // EINTR means that nothing was written, and the same piece is tried again.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void writeAt(int fd, std::uint64_t offset, std::string_view bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite leaves the file position alone, so a later writeAll goes on from where the
        // previous one ended.
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

bool cloneInto(int from, int to) noexcept {
#ifdef FICLONE
    // A clone shares the source's blocks until either file changes. It fails where the file system
    // lacks support or the files are on different ones, and the caller must then copy the bytes.
    return ::ioctl(to, FICLONE, from) == 0;
#else
    (void)from;
    (void)to;
    return false;
#endif
}

void syncFile(int fd, const std::filesystem::path& path, bool full) {
    // fdatasync may skip metadata such as timestamps, but still flushes what reading the data back
    // needs, a new size included.
    if ((full ? ::fsync(fd) : ::fdatasync(fd)) != 0) fail(errno, path);
}

void syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno, folder);
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) fail(errno, folder);
}

void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    // EINVAL and ENOSYS mean that the flag or the call is unsupported; other errors, such as
    // EEXIST for a taken name, are final.
    if (errno != EINVAL && errno != ENOSYS) fail(errno, to);
    // No RENAME_NOREPLACE here: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0) fail(errno, to);
    ::unlink(from.c_str());
}

void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The replacement is atomic: whoever opens the name gets either the old file or the new one.
    if (::rename(from.c_str(), to.c_str()) != 0) fail(errno, to);
}

// Waits as long as another holder keeps the lock, and resumes the wait after a signal. The lock
// belongs to the open file, so it lasts until unlocked or until its last descriptor closes.
void lockExclusive(int fd, const std::filesystem::path& path) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) fail(errno, path);
    }
}

FileDescriptor openOrCreate(const std::filesystem::path& path) {
    // Without O_EXCL an existing file is opened with its contents and mode unchanged; the
    // owner-only mode applies just to a new one.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kOwnerOnlyFile));
    if (fd.get() < 0) fail(errno, path);
    return fd;
}

bool tryLockExclusive(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool pathTaken(const std::filesystem::path& path) {
    struct stat status {};
    // lstat looks at a link itself, so a dangling link still counts as taken.
    return ::lstat(path.c_str(), &status) == 0;
}

// Linux can remove a name while the file is open, so the descriptor and its lock stay with the
// caller.
void removeHeld(FileDescriptor&, const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

MappedFile::MappedFile(int fd) {
    struct stat status {};
    // mmap refuses a length of zero, so an empty file gets no mapping and the destructor has
    // nothing to release.
    if (::fstat(fd, &status) != 0 || status.st_size == 0) return;
    size_ = static_cast<std::size_t>(status.st_size);
    // The mapping does not depend on the descriptor, which may be closed while this object lives.
    void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    data_ = static_cast<const char*>(at);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace common
