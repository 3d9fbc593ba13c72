#include "batch/BatchFileReader.h"

#include "common/Trim.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <utility>

#include "common/Files.h"

namespace batch {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1A';

bool endsARun(char c) {
    return c == kLineFeed || c == kCarriageReturn || c == kCtrlZ;
}

}  // namespace

// A size of 0 becomes 1, since a read into an empty buffer would look like the end of the file.
// The destructor does not run when a constructor throws, so each failure after the open closes the
// descriptor itself.
BatchFileReader::BatchFileReader(std::filesystem::path path, std::size_t bufferSize)
    : path_(std::move(path)), buffer_(bufferSize == 0 ? 1 : bufferSize) {
    fd_ = common::openForReading(path_);
    if (fd_ < 0) fail(FileError::Step::Open, errno);
    const auto status = common::statusOf(fd_);
    if (!status) {
        // Kept first, because closing may overwrite errno.
        const int error = errno;
        close();
        fail(FileError::Step::Open, error);
    }
    // Opening a directory succeeds on POSIX; say so now rather than at the first read.
    if (status->directory) {
        close();
        fail(FileError::Step::Open, EISDIR);
    }
}

BatchFileReader::~BatchFileReader() {
    close();
}

BatchFileReader::BatchFileReader(BatchFileReader&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      pos_(other.pos_),
      len_(other.len_),
      finished_(other.finished_),
      lastNumber_(other.lastNumber_),
      bufferOffset_(other.bufferOffset_),
      tally_(other.tally_) {
    // With no descriptor and finished_ set, the moved-from reader just reports the end from
    // next().
    other.finished_ = true;
}

BatchFileReader& BatchFileReader::operator=(BatchFileReader&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        pos_ = other.pos_;
        len_ = other.len_;
        finished_ = std::exchange(other.finished_, true);
        lastNumber_ = other.lastNumber_;
        bufferOffset_ = other.bufferOffset_;
        tally_ = other.tally_;
    }
    return *this;
}

void BatchFileReader::close() noexcept {
    if (fd_ >= 0) common::closeFile(fd_);
    fd_ = -1;
}

void BatchFileReader::fail(FileError::Step step, int error) const {
    throw FileError(step, path_, error);
}

bool BatchFileReader::fill() {
    if (fd_ < 0) return false;
    const std::ptrdiff_t n = common::readSome(fd_, buffer_.data(), buffer_.size());
    if (n < 0) fail(FileError::Step::Read, errno);
    // Adds the old length before it is replaced, so this stays the file position of the buffer's
    // first byte: after reads of 4096 and 100 bytes it is 4096.
    bufferOffset_ += len_;
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    return n > 0;
}

std::optional<NonBlankLine> BatchFileReader::next() {
    if (finished_) return std::nullopt;
    std::string text;
    bool atLineStart = true;  // no byte of this physical line read yet
    bool skipping = false;    // after a Ctrl-Z inside the line, up to its end
    bool pendingCr = false;   // a CR was the last byte: part of a CR LF end, or a lone one
    int loneCrs = 0;
    bool cut = false;

    auto loneCrIfPending = [&] {
        if (pendingCr && !skipping) ++loneCrs;
        pendingCr = false;
    };
    auto take = [&](LineEnd end) -> std::optional<NonBlankLine> {
        tally_.loneCarriageReturns += loneCrs;
        if (end == LineEnd::LineFeed) ++tally_.lineFeedEnds;
        if (end == LineEnd::CarriageReturnLineFeed) ++tally_.crLfEnds;
        if (common::isBlank(text)) {
            // The empty rest after the last line end is no line at all.
            if (end != LineEnd::None || !atLineStart) ++tally_.blankLines;
            return std::nullopt;
        }
        if (lastNumber_ == LineNumber(INT_MAX)) throw FileError(FileError::Step::Read, path_, 0);
        return NonBlankLine{std::move(text), ++lastNumber_, end, loneCrs, cut};
    };

    for (;;) {
        if (pos_ == len_ && !fill()) {
            finished_ = true;
            close();
            loneCrIfPending();
            return take(LineEnd::None);  // the last line needs no end
        }
        // Runs of ordinary bytes are copied, and skipped rests passed, in one go.
        const char* const begin = buffer_.data() + pos_;
        const char* const end = buffer_.data() + len_;
        const char* const stop = skipping ? std::find(begin, end, kLineFeed) : std::find_if(begin, end, endsARun);
        if (stop != begin) {
            if (skipping) {
                pendingCr = *(stop - 1) == kCarriageReturn;
            } else {
                loneCrIfPending();
                text.append(begin, stop);
            }
            pos_ += static_cast<std::size_t>(stop - begin);
            atLineStart = false;
            continue;
        }
        const char c = buffer_[pos_++];
        std::optional<LineEnd> lineEnd;
        if (c == kLineFeed) {
            lineEnd = pendingCr ? LineEnd::CarriageReturnLineFeed : LineEnd::LineFeed;
            pendingCr = false;
        } else if (skipping) {
            pendingCr = c == kCarriageReturn;
        } else if (c == kCarriageReturn) {
            // Never kept: before an LF it is part of the line end, alone it is dropped.
            loneCrIfPending();
            pendingCr = true;
        } else if (c == kCtrlZ) {
            loneCrIfPending();
            if (atLineStart) {
                tally_.stoppedAtCtrlZ = bufferOffset_ + pos_;
                finished_ = true;
                close();
                return std::nullopt;
            }
            skipping = true;
            cut = true;
        } else {
            text += c;
        }
        atLineStart = false;
        if (lineEnd) {
            if (auto line = take(*lineEnd)) return line;
            text.clear();
            atLineStart = true;
            skipping = false;
            loneCrs = 0;
            cut = false;
        }
    }
}

}  // namespace batch
