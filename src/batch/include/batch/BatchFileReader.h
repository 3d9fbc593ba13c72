#pragma once
// Reads a batch file line by line, skipping blank lines and numbering the others.
#include "batch/FileError.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace batch {

struct NonBlankLine {
    std::string text;  // Windows-1252 bytes as read: line end removed, lone CRs dropped, not trimmed
    int number = 0;    // 1 for the first non-blank line of the file
};

// Lines end at LF or CR LF; a lone CR is dropped and the line goes on; the last
// line needs no end. Ctrl-Z (26) as a line's first byte ends the file; inside a
// line it ends that line's text and the rest of the physical line is skipped.
// Reads through a fixed buffer, so memory does not grow with the file.
class BatchFileReader {
public:
    static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

    // Throws FileError when the file is missing, a directory or cannot be opened.
    explicit BatchFileReader(std::filesystem::path path, std::size_t bufferSize = kDefaultBufferSize);
    ~BatchFileReader();
    BatchFileReader(const BatchFileReader&) = delete;
    BatchFileReader& operator=(const BatchFileReader&) = delete;
    BatchFileReader(BatchFileReader&& other) noexcept;
    BatchFileReader& operator=(BatchFileReader&& other) noexcept;

    // The next non-blank line, or nullopt at the end. Throws FileError on a read error.
    std::optional<NonBlankLine> next();

    const std::filesystem::path& path() const { return path_; }

private:
    bool fill();       // false at the end of the file
    void close() noexcept;
    [[noreturn]] void fail(const char* what, int error) const;

    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool finished_ = false;
    int lastNumber_ = 0;
};

}  // namespace batch
