#pragma once
// Bytes written one after another and read back by where they start: kept in memory up
// to a bound, the rest in an unnamed owner-only temporary file, so a send of millions of
// recipients holds no more of them than the bound. Reading in order is the quick way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace common {

// The temporary file did not take or give back its bytes; code() holds the system's reason.
class SpillFailure : public std::system_error {
public:
    SpillFailure(bool writing, int error);
    bool writing() const noexcept { return writing_; }

private:
    bool writing_;
};

class SpillStore {
public:
    // Opens the temporary file; null when none can be made, and then every byte stays in
    // memory. By default an unnamed one that goes when it is closed.
    using Opener = std::function<std::FILE*()>;

    explicit SpillStore(std::size_t bytesInMemory, Opener open = {});

    // Where the next bytes will start.
    std::uint64_t end() const noexcept { return end_; }
    // The bytes of one append are read back whole; throws SpillFailure when the file
    // cannot take them, and on every call after that.
    void append(std::string_view bytes);
    // `size` bytes from `offset`, within what was appended and not forgotten, and not
    // across the place where the file starts (within one append always is); valid until
    // the next call. Throws SpillFailure when the file cannot give them back.
    std::string_view read(std::uint64_t offset, std::size_t size) const;
    // The bytes before `offset` are read no more: the memory they take may go.
    void forget(std::uint64_t offset);
    // Empty again: the file gone, the memory given back.
    void clear();

    bool spilled() const noexcept { return spillStart_ != kNoSpill; }
    // What the bytes take in memory, for the benchmarks' figures.
    std::size_t bytesHeld() const noexcept;

private:
    static constexpr std::uint64_t kNoSpill = ~std::uint64_t{0};
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // Two views on the file, so two readers going forward at different places (a
    // journal ahead, a report behind) do not push each other out.
    struct Window {
        std::vector<char> bytes;
        std::uint64_t start = 0;
        std::size_t size = 0;
        std::uint64_t used = 0;
    };

    void startSpill();
    void dropForgotten();
    Window& fill(std::uint64_t offset, std::size_t size) const;
    [[noreturn]] void fail(bool writing, int error) const;

    std::size_t bound_;
    std::size_t bytesInMemory_;  // the bound, or no bound once no file could be made
    Opener open_;
    std::vector<char> memory_;  // the bytes from memoryStart_ up to spillStart_ or end_
    std::uint64_t memoryStart_ = 0;
    std::uint64_t forgotten_ = 0;  // bytes before it are read no more
    std::uint64_t end_ = 0;
    std::uint64_t spillStart_ = kNoSpill;  // where the file's bytes start
    std::unique_ptr<std::FILE, FileCloser> file_;
    mutable bool writing_ = false;  // the file was last written, not read
    mutable Window windows_[2];
    mutable std::uint64_t reads_ = 0;
    mutable int failed_ = 0;  // errno of the failure that ended it
    mutable bool failedWriting_ = false;
};

}  // namespace common
