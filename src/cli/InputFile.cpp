#include "cli/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "batch/FileError.h"
#include "common/FileDescriptor.h"
#include "common/Interruption.h"

namespace cli {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::filesystem::path temporaryRoot() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir == '/') return tmpdir;
    return "/tmp";
}

// The copy's name: what the report and the log call the batch.
std::string copyName(const std::string& argument) {
    if (argument == "-") return "stdin";
    const std::string name = std::filesystem::path(argument).filename().string();
    return name.empty() || name == "." || name == ".." ? "stdin" : name;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

InputFile::InputFile(const std::string& argument, std::uint64_t maxCopy) : argument_(argument), path_(argument) {
    if (argument != "-") {
        struct stat status {};
        // Missing files and folders are the reader's to report, in its own words.
        if (::stat(argument.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return;
    }
    // Without O_NONBLOCK, opening a named pipe would wait for a writer inside open(),
    // where no signal can end the wait cleanly; poll() below waits instead.
    common::FileDescriptor own(argument == "-" ? -1
                                                : ::open(argument.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (argument != "-" && own.get() < 0) throw batch::FileError(batch::FileError::Step::Open, argument, errno);
    const int from = argument == "-" ? STDIN_FILENO : own.get();

    std::string pattern = (temporaryRoot() / "remessa-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw batch::FileError(batch::FileError::Step::Read, argument, errno);
    folder_ = pattern;
    path_ = folder_ / copyName(argument);
    try {
        copyFrom(from, maxCopy);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

InputFile::~InputFile() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void InputFile::copyFrom(int from, std::uint64_t maxCopy) {
    auto fail = [&](int error) { throw batch::FileError(batch::FileError::Step::Read, argument_, error); };
    common::FileDescriptor to(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (to.get() < 0) fail(errno);
    std::string chunk(kChunk, '\0');
    std::uint64_t total = 0;
    for (;;) {
        // Waits for data, the writer's end or a stop; a stop ends the copy and nothing is sent.
        pollfd ready[2] = {{from, POLLIN, 0}, {common::stopNotifier(), POLLIN, 0}};
        if (::poll(ready, ready[1].fd < 0 ? 1 : 2, -1) < 0 && errno != EINTR) fail(errno);
        if (common::stopRequested()) fail(EINTR);
        const ssize_t got = ::read(from, chunk.data(), chunk.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
            fail(errno);
        }
        total += static_cast<std::uint64_t>(got);
        if (total > maxCopy) fail(EFBIG);
        if (!writeAll(to.get(), chunk.data(), static_cast<std::size_t>(got))) fail(errno);
    }
    if (::close(to.release()) != 0) fail(errno);
}

}  // namespace cli
