#include "cli/InputFile.h"

#include <cerrno>
#include <system_error>

#include "batch/FileError.h"
#include "common/DurableFile.h"
#include "common/FileDescriptor.h"
#include "common/Files.h"
#include "common/Interruption.h"
#include "common/PathText.h"
#include "common/TemporaryFolder.h"
#include "dispatch/LiveSends.h"

namespace cli {

namespace {

// Beside a send's files; what a killed process left of it goes at the next start.
constexpr const char* kSpoolPrefix = ".entrada-";

constexpr std::size_t kChunk = 64 * 1024;

// The copy's name: what the report and the log call the batch.
std::string copyName(const std::string& argument) {
    if (argument == "-") return "stdin";
    const std::string name = common::pathText(common::pathFromText(common::Utf8View(argument)).filename()).bytes();
    return name.empty() || name == "." || name == ".." ? "stdin" : name;
}

}  // namespace

InputFile::InputFile(const std::string& argument, std::uint64_t maxCopy, const std::filesystem::path& spoolFolder)
    : argument_(argument), path_(common::pathFromText(common::Utf8View(argument))) {
    if (argument != "-") {
        std::error_code error;
        const auto status = std::filesystem::status(path_, error);
        // Missing files and folders are the reader's to report, in its own words.
        if (error || std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status)) return;
    }
    // Without O_NONBLOCK, opening a named pipe would wait for a writer inside open(),
    // where no signal can end the wait cleanly; the wait comes below instead.
    common::FileDescriptor own(argument == "-" ? -1 : common::openForReading(path_, true));
    if (argument != "-" && own.get() < 0) throw batch::FileError(batch::FileError::Step::Open, argument, errno);
    const int from = argument == "-" ? common::kStandardInput : own.get();

    if (!spoolFolder.empty()) {
        try {
            common::makeOwnerOnlyFolder(spoolFolder);
        } catch (const std::system_error& error) {
            throw batch::FileError(batch::FileError::Step::Read, argument, error.code().value());
        }
    }
    // In a delivery folder the spool is made and locked under the folder's turn, so the
    // next start of another process never takes it for left over in between.
    std::optional<dispatch::FolderTurn> turn;
    try {
        if (!spoolFolder.empty()) turn.emplace(spoolFolder);
    } catch (const std::system_error& error) {
        throw batch::FileError(batch::FileError::Step::Read, argument, error.code().value());
    }
    folder_ = common::makePrivateTemporaryFolder(spoolFolder.empty() ? "remessa-cli-" : kSpoolPrefix, spoolFolder);
    if (folder_.empty()) throw batch::FileError(batch::FileError::Step::Read, argument, errno);
    path_ = folder_ / common::pathFromText(common::Utf8View(copyName(argument)));
    try {
        copyFrom(from, maxCopy, turn);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

InputFile::~InputFile() {
    if (folder_.empty()) return;
    held_ = common::FileDescriptor(-1);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void InputFile::copyFrom(int from, std::uint64_t maxCopy, std::optional<dispatch::FolderTurn>& turn) {
    auto fail = [&](int error) { throw batch::FileError(batch::FileError::Step::Read, argument_, error); };
    common::FileDescriptor to(-1);
    try {
        to = common::createExclusive(path_);
    } catch (const std::system_error& error) {
        fail(error.code().value());
    }
    // Locked from the start, so the next start never takes a copy still being made for left over.
    if (!common::tryLockExclusive(to.get())) fail(EWOULDBLOCK);
    turn.reset();  // the rest may take as long as the writer does
    std::string chunk(kChunk, '\0');
    std::uint64_t total = 0;
    for (;;) {
        // Waits for data, the writer's end or a stop; a stop ends the copy and nothing is sent.
        if (!common::waitReadable(from)) fail(errno);
        if (common::stopRequested()) fail(EINTR);
        const std::ptrdiff_t got = common::readSome(from, chunk.data(), chunk.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
            fail(errno);
        }
        total += static_cast<std::uint64_t>(got);
        if (total > maxCopy) fail(EFBIG);
        try {
            common::writeAll(to.get(), std::string_view(chunk.data(), static_cast<std::size_t>(got)), path_);
        } catch (const std::system_error& error) {
            fail(error.code().value());
        }
    }
    held_ = std::move(to);
}

}  // namespace cli
