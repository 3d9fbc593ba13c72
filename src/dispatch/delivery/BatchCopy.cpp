#include "dispatch/BatchCopy.h"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "common/DurableFile.h"
#include "common/Files.h"
#include "common/PathText.h"
#include "dispatch/DeliveryNames.h"

namespace dispatch {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::size_t kChunk = 1024 * 1024;

void hashInto(std::uint64_t& hash, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
}

}  // namespace

BatchCopy BatchCopy::reserve(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path path = deliveryFile(folder, name, kCopyExtension);
    BatchCopy copy(path, common::createExclusive(path));
    if (!common::tryLockExclusive(copy.fd_.get())) {
        copy.remove();
        throw std::system_error(EWOULDBLOCK, std::generic_category(), common::pathText(path).bytes());
    }
    return copy;
}

bool BatchCopy::fill(const std::filesystem::path& original) {
    const common::FileDescriptor from(common::openForReading(original, true));
    if (from.get() < 0) return false;
    const auto status = common::statusOf(from.get());
    if (!status || !status->regular) return false;
    hash_ = kFnvOffset;
    size_ = 0;
    std::string chunk(kChunk, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(chunk.data());
    // A reflink costs no copy, only the reading for the hash.
    const bool cloned = common::cloneInto(from.get(), fd_.get());
    const int source = cloned ? fd_.get() : from.get();
    for (;;) {
        const std::ptrdiff_t got = common::readSome(source, bytes, chunk.size());
        if (got < 0) throw std::system_error(errno, std::generic_category(), common::pathText(original).bytes());
        if (got == 0) break;
        hashInto(hash_, bytes, static_cast<std::size_t>(got));
        size_ += static_cast<std::uint64_t>(got);
        if (!cloned) common::writeAll(fd_.get(), std::string_view(chunk.data(), static_cast<std::size_t>(got)), path_);
    }
    common::syncFile(fd_.get(), path_);
    // Read once for both: the bytes copied are the original's, unless it changed meanwhile.
    const auto after = common::statusOf(from.get());
    if (after && after->modifiedNs == status->modifiedNs)
        originalPrint_ = FileFingerprint{size_, status->modifiedNs, hash_};
    return true;
}

void BatchCopy::remove() noexcept {
    if (removed_ || path_.empty()) return;
    removed_ = true;
    common::removeHeld(fd_, path_);
}

}  // namespace dispatch
