#pragma once
// The published Windows-1252 table as data, for the tests of every converter of
// the code page: bytes 0x00..0x7F are ASCII and 0xA0..0xFF Latin-1; between them:
namespace testing_support {

// Code points of bytes 0x80..0x9F; 0 where the code page leaves the byte undefined.
inline constexpr char16_t kWindows1252From0x80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

// The byte's code point by the table; 0 for the five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr char16_t windows1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252From0x80[byte - 0x80] : char16_t{byte};
}

}  // namespace testing_support
