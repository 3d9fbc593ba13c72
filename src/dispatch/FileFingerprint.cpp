/*
 * Reduces a file to its modification time, byte count and 64-bit FNV-1a hash, by which journal
 * recovery tells whether a batch file is still the one that was sent. A failed open, stat or read
 * gives nothing rather than a partial fingerprint.
 */
#include "dispatch/FileFingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/FileDescriptor.h"

namespace dispatch {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::int64_t kNsPerSecond = 1000000000;

}  // namespace

std::optional<FileFingerprint> fingerprintFile(const std::filesystem::path& path) {
    const common::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return std::nullopt;
    FileFingerprint print;
    print.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNsPerSecond + status.st_mtim.tv_nsec;
    print.hash = kFnvOffset;
    unsigned char chunk[kChunk];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // Xor comes before the multiplication, which wraps modulo 2^64. Journals keep this value,
        // so another order or constant would make unchanged batch files look changed.
        for (ssize_t i = 0; i < got; ++i) print.hash = (print.hash ^ chunk[i]) * kFnvPrime;
        print.size += static_cast<std::uint64_t>(got);
    }
    return print;
}

}  // namespace dispatch
