#pragma once
// Reads a batch file line by line, skipping blank lines and numbering the others.
#include "batch/FileError.h"
#include "batch/LineNumber.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace batch {

enum class LineEnd { None, LineFeed, CarriageReturnLineFeed };

struct NonBlankLine {
    std::string text;   // Windows-1252 bytes as read: line end removed, lone CRs dropped, not trimmed
    LineNumber number;  // 1 for the first non-blank line of the file
    // How the line was read, for the pre-send check of a file.
    LineEnd end = LineEnd::None;
    int loneCarriageReturns = 0;  // dropped from the text
    bool cutAtCtrlZ = false;      // a Ctrl-Z inside the line ended its text
};

// What the reader has passed over so far, blank lines included.
struct ReadTally {
    std::int64_t blankLines = 0;
    std::int64_t lineFeedEnds = 0;
    std::int64_t crLfEnds = 0;
    std::int64_t loneCarriageReturns = 0;
    // File offset just after a Ctrl-Z that began a line and so ended the reading.
    std::optional<std::uint64_t> stoppedAtCtrlZ;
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
    const ReadTally& tally() const { return tally_; }

private:
    bool fill();  // false at the end of the file
    void close() noexcept;
    [[noreturn]] void fail(FileError::Step step, int error) const;

    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool finished_ = false;
    LineNumber lastNumber_;
    std::uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    ReadTally tally_;
};

}  // namespace batch
