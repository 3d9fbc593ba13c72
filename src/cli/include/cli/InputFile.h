#pragma once
// The batch file a command reads. A regular file is read where it is. Standard input
// ("-") and any other file that is not regular (a pipe, a terminal, a device) is copied
// once, to its end, into a private temporary file, and that copy is what every later
// reading sees: a pipe can be read only once, and a send must never go out with part
// of a file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/FileDescriptor.h"
#include "dispatch/LiveSends.h"

namespace cli {

class InputFile {
public:
    // Bytes a copy may hold; more is refused rather than filling the disk from /dev/zero.
    static constexpr std::uint64_t kMaxCopy = std::uint64_t{1} << 30;

    // Copying failures raise batch::FileError naming `argument`. With a `spoolFolder` (a send's
    // delivery folder) the copy is made there, locked while this object lives, so a process
    // killed while it reads leaves it where the next start clears it, not in $TMPDIR.
    explicit InputFile(const std::string& argument, std::uint64_t maxCopy = kMaxCopy,
                       const std::filesystem::path& spoolFolder = {});
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // What to read: the file itself, or the copy, named "stdin" or after the pipe.
    const std::filesystem::path& path() const { return path_; }
    // The file as the operator named it.
    const std::string& argument() const { return argument_; }
    bool copied() const { return !folder_.empty(); }

private:
    void copyFrom(int fd, std::uint64_t maxCopy, std::optional<dispatch::FolderTurn>& turn);

    std::string argument_;
    std::filesystem::path folder_;  // the copy's private folder
    std::filesystem::path path_;
    common::FileDescriptor held_{-1};  // the copy, locked while it is in use
};

}  // namespace cli
