// Bytes kept in memory up to a bound and in a temporary file past it: what is read back
// is what was written, wherever it lies and in whatever order it is read, and a file
// that fails says so instead of giving back other bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/SpillStore.h"

namespace common {
namespace {

// Record n: its size varies, and some are longer than the file's read window.
std::string recordOf(std::size_t n) {
    const std::size_t size = n % 97 == 5 ? 70000 + n : 1 + n * 13 % 300;
    std::string bytes(size, static_cast<char>('a' + n % 26));
    bytes.front() = static_cast<char>(n & 0xFF);
    return bytes;
}

TEST(SpillStore, WhatIsReadBackIsWhatWasWrittenInMemoryOrInTheFile) {
    constexpr std::size_t kRecords = 3000;
    const struct {
        const char* name;
        std::size_t bound;
        bool spills;
    } cases[] = {
        {"all in memory", std::size_t{1} << 30, false},
        {"past a bound of 50 KB", 50000, true},
        {"in the file from the first byte", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpillStore store(c.bound);
        std::vector<std::uint64_t> at;
        for (std::size_t n = 0; n < kRecords; ++n) {
            at.push_back(store.end());
            store.append(recordOf(n));
        }
        EXPECT_EQ(store.spilled(), c.spills);
        // In order; two readers going forward far apart (a journal ahead, a report behind);
        // then backwards and jumping.
        std::vector<std::size_t> order;
        for (std::size_t n = 0; n < kRecords; ++n) order.push_back(n);
        for (std::size_t n = 0; n + 2000 < kRecords; ++n) {
            order.push_back(n);
            order.push_back(n + 2000);
        }
        for (std::size_t n = kRecords; n-- > 0;) order.push_back(n);
        for (std::size_t n = 0; n < kRecords; n += 7) order.push_back(n * 389 % kRecords);
        for (const std::size_t n : order) {
            const std::string expected = recordOf(n);
            ASSERT_EQ(store.read(at[n], expected.size()), expected) << n;
        }
        // A read across the place where the file starts is a caller's mistake, told as one.
        if (c.spills && c.bound > 0) {
            std::size_t first = 0;
            while (at[first] + recordOf(first).size() <= c.bound) ++first;
            EXPECT_THROW(store.read(at[first] - 1, 2), std::logic_error);
        }
        // Bytes added after reading are read back too, and the earlier ones still.
        store.append("depois");
        EXPECT_EQ(store.read(store.end() - 6, 6), "depois");
        EXPECT_EQ(store.read(at[1], recordOf(1).size()), recordOf(1));
        EXPECT_THROW(store.read(store.end() - 6, 7), std::out_of_range);
        store.clear();
        EXPECT_FALSE(store.spilled());
        EXPECT_EQ(store.end(), 0u);
    }
}

// A send that reads as it writes (the instant send) forgets what it is done with: its
// memory stays within the bound and no file is made, however much goes through.
TEST(SpillStore, ForgottenBytesLeaveMemoryAndLeaveRoomUnderTheBound) {
    constexpr std::size_t kBound = 16384;
    int opened = 0;
    SpillStore store(kBound, [&opened] {
        ++opened;
        return std::tmpfile();
    });
    std::uint64_t oldest = 0;
    for (std::size_t n = 0; n < 20000; ++n) {
        const std::string record = recordOf(n % 96 + 6);  // none of the long ones
        const std::uint64_t at = store.end();
        store.append(record);
        ASSERT_EQ(store.read(at, record.size()), record);
        // Some records stay a while, as a submission's rows do.
        if (n % 10 == 9) {
            store.forget(oldest);
            oldest = at;
        }
        ASSERT_LE(store.bytesHeld(), 2 * kBound) << n;
    }
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(store.spilled());
}

TEST(SpillStore, WithoutATemporaryFileTheBytesStayInMemory) {
    SpillStore store(10, [] { return static_cast<std::FILE*>(nullptr); });
    for (std::size_t n = 0; n < 200; ++n) store.append(recordOf(n % 50));
    EXPECT_FALSE(store.spilled());
    EXPECT_EQ(store.read(0, recordOf(0).size()), recordOf(0));
}

TEST(SpillStore, AFileThatFailsSaysWhyThenAndOnEveryCallAfter) {
    const struct {
        const char* name;
        const char* device;
        const char* mode;
        bool writing;
    } cases[] = {
        // Writes refused at once, as on a full disk.
        {"full disk", "/dev/full", "w", true},
        // A file open for reading only: every write fails.
        {"file that takes no bytes", "/dev/null", "rb", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpillStore store(100, [&c] {
            std::FILE* file = std::fopen(c.device, c.mode);
            if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
            return file;
        });
        store.append(std::string(100, 'm'));  // in memory
        try {
            store.append("x");
            ADD_FAILURE() << "the file took the bytes";
        } catch (const SpillFailure& failure) {
            EXPECT_EQ(failure.writing(), c.writing);
            EXPECT_NE(failure.code().value(), 0);
        }
        EXPECT_EQ(store.end(), 100u) << "a refused append counts no bytes";
        EXPECT_THROW(store.append("y"), SpillFailure);
        EXPECT_THROW(store.read(0, 1), SpillFailure) << "bytes once refused must not be read as if whole";
    }
    // A file that takes the bytes and gives nothing back.
    SpillStore store(0, [] { return std::fopen("/dev/null", "w"); });
    store.append("abc");
    try {
        store.read(0, 3);
        ADD_FAILURE() << "bytes came back that the file never held";
    } catch (const SpillFailure& failure) {
        EXPECT_FALSE(failure.writing());
    }
}

}  // namespace
}  // namespace common
