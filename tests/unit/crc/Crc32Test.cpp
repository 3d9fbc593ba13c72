#include "common/Crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The plain one-byte-at-a-time definition, bit by bit, to hold the fast one against.
std::uint32_t bitwiseCrc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        c ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

TEST(Crc32, KnownValues) {
    const struct {
        std::string_view bytes;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string_view("\0\0\0\0", 4), 0x2144DF1Cu},
    };
    for (const auto& c : cases) EXPECT_EQ(common::crc32(c.bytes), c.crc) << c.bytes;
}

TEST(Crc32, SameAsOneByteAtATimeAtEveryLengthAndAlignment) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * 167 + 13) & 0xFF);
    for (std::size_t start = 0; start < 8; ++start)
        for (std::size_t length = 0; start + length <= bytes.size(); ++length) {
            const std::string_view piece(bytes.data() + start, length);
            ASSERT_EQ(common::crc32(piece), bitwiseCrc32(piece)) << "start " << start << " length " << length;
        }
}

TEST(Crc32, ContinuesFromAnEarlierPart) {
    const std::string whole = "Remessa de SMS: \xE1\xE9\xED\xF3\xFA \xE7\xE3\xF5, fim";
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::string_view view(whole);
        EXPECT_EQ(common::crc32(view.substr(cut), common::crc32(view.substr(0, cut))), common::crc32(view)) << cut;
    }
}

}  // namespace
