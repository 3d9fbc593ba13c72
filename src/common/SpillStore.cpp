#include "common/SpillStore.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <utility>

#include "common/Files.h"

namespace common {
namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr std::size_t kReservedAtOnce = 256u * 1024 * 1024;

}  // namespace

SpillFailure::SpillFailure(bool writing, int error)
    : std::system_error(error, std::generic_category()), writing_(writing) {}

SpillStore::SpillStore(std::size_t bytesInMemory, Opener open)
    : bound_(bytesInMemory),
      bytesInMemory_(bytesInMemory),
      open_(open ? std::move(open) : Opener([] { return openTemporaryFile(); })) {}

void SpillStore::fail(bool writing, int error) const {
    if (failed_ == 0) {
        failed_ = error != 0 ? error : EIO;
        failedWriting_ = writing;
    }
    throw SpillFailure(failedWriting_, failed_);
}

void SpillStore::startSpill() {
    errno = 0;
    file_.reset(open_());
    if (file_) {
        spillStart_ = end_;
        writing_ = true;
    } else {
        // No room for a file: the rest stays in memory, as a short send's bytes do.
        bytesInMemory_ = std::numeric_limits<std::size_t>::max();
    }
}

void SpillStore::dropForgotten() {
    const auto drop = static_cast<std::size_t>(std::min<std::uint64_t>(forgotten_ - memoryStart_, memory_.size()));
    memory_.erase(memory_.begin(), memory_.begin() + static_cast<std::ptrdiff_t>(drop));
    memoryStart_ += drop;
}

void SpillStore::append(std::string_view bytes) {
    if (failed_ != 0) fail(failedWriting_, failed_);
    if (!spilled() && memory_.size() + bytes.size() > bytesInMemory_) {
        if (forgotten_ > memoryStart_) dropForgotten();
        if (memory_.size() + bytes.size() > bytesInMemory_) startSpill();
    }
    if (spilled()) {
        if (!writing_) {
            // Back from reading to the end, where bytes are added.
            if (std::fseek(file_.get(), 0, SEEK_END) != 0) fail(true, errno);
            writing_ = true;
        }
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
            fail(true, errno);
    } else {
        // A bound of a usual size is taken whole at once: pages never written take no
        // memory, and growing by copies would leave the old copies with the allocator.
        if (memory_.size() + bytes.size() > memory_.capacity())
            memory_.reserve(std::max(memory_.size() + bytes.size(),
                                     bytesInMemory_ <= kReservedAtOnce ? bytesInMemory_ : 2 * memory_.capacity()));
        memory_.insert(memory_.end(), bytes.begin(), bytes.end());
    }
    end_ += bytes.size();
}

void SpillStore::forget(std::uint64_t offset) {
    if (offset <= forgotten_) return;
    forgotten_ = std::min(offset, end_);
    const std::uint64_t memoryEnd = memoryStart_ + memory_.size();
    if (forgotten_ >= memoryEnd && !memory_.empty()) {
        if (spilled()) std::vector<char>().swap(memory_);  // nothing more comes to memory
        else memory_.clear();
        memoryStart_ = memoryEnd;
    } else if (forgotten_ - memoryStart_ >= memory_.size() / 2) {
        // What stays is moved once it is no larger than what goes.
        dropForgotten();
    }
}

SpillStore::Window& SpillStore::fill(std::uint64_t offset, std::size_t size) const {
    Window& window = windows_[0].used <= windows_[1].used ? windows_[0] : windows_[1];
    if (writing_) {
        if (std::fflush(file_.get()) != 0) fail(true, errno);
        writing_ = false;
    }
    if (!seekFile(file_.get(), offset - spillStart_)) fail(false, errno);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(kWindowBytes, size), end_ - offset));
    if (window.bytes.size() < want) window.bytes.resize(want);
    errno = 0;
    const std::size_t got = std::fread(window.bytes.data(), 1, want, file_.get());
    if (got < size) fail(false, errno);
    window.start = offset;
    window.size = got;
    return window;
}

std::string_view SpillStore::read(std::uint64_t offset, std::size_t size) const {
    if (failed_ != 0) fail(failedWriting_, failed_);
    if (offset < memoryStart_ || offset + size > end_) throw std::out_of_range("spill store: bytes not held");
    // Appends are read one by one, and none lies across the place where the file starts.
    if (offset < spillStart_ && offset + size > spillStart_)
        throw std::logic_error("spill store: a read across the bound");
    if (offset < spillStart_) return std::string_view(memory_.data() + (offset - memoryStart_), size);
    for (Window& window : windows_)
        if (window.size > 0 && offset >= window.start && offset + size <= window.start + window.size) {
            window.used = ++reads_;
            return std::string_view(window.bytes.data() + (offset - window.start), size);
        }
    Window& window = fill(offset, size);
    window.used = ++reads_;
    return std::string_view(window.bytes.data(), size);
}

void SpillStore::clear() {
    std::vector<char>().swap(memory_);
    for (Window& window : windows_) window = Window{};
    file_.reset();
    memoryStart_ = forgotten_ = end_ = 0;
    spillStart_ = kNoSpill;
    bytesInMemory_ = bound_;
    writing_ = false;
    reads_ = 0;
    failed_ = 0;
}

std::size_t SpillStore::bytesHeld() const noexcept {
    return memory_.capacity() + windows_[0].bytes.capacity() + windows_[1].bytes.capacity();
}

}  // namespace common
