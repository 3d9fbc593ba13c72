#include "dispatch/FileFingerprint.h"

#include "common/FileDescriptor.h"
#include "common/Files.h"

namespace dispatch {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

std::optional<FileFingerprint> fingerprintFile(const std::filesystem::path& path) {
    const common::FileDescriptor file(common::openForReading(path));
    if (file.get() < 0) return std::nullopt;
    const auto status = common::statusOf(file.get());
    if (!status) return std::nullopt;
    FileFingerprint print;
    print.modifiedNs = status->modifiedNs;
    print.hash = kFnvOffset;
    unsigned char chunk[kChunk];
    for (;;) {
        const std::ptrdiff_t got = common::readSome(file.get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) return std::nullopt;
        for (std::ptrdiff_t i = 0; i < got; ++i) print.hash = (print.hash ^ chunk[i]) * kFnvPrime;
        print.size += static_cast<std::uint64_t>(got);
    }
    return print;
}

}  // namespace dispatch
