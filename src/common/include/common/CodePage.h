#pragma once
// Windows-1252, the 8-bit code page in which the tool carries its texts.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/Text.h"

namespace codepage {

namespace detail {

// Code points of bytes 0x80..0x9F; the rest of the code page equals Latin-1.
inline constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<char16_t, 256> unitTable() {
    std::array<char16_t, 256> units{};
    for (std::size_t b = 0; b < units.size(); ++b)
        units[b] = b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
    return units;
}

inline constexpr std::array<char16_t, 256> kUnits = unitTable();

}  // namespace detail

// The UTF-16 unit of one byte: a table look-up, for the loops that convert whole statements.
inline char16_t utf16Unit(char byte) {
    return detail::kUnits[static_cast<unsigned char>(byte)];
}

// Every byte maps to one UTF-16 unit; the five bytes Windows-1252 leaves
// undefined map to the C1 control of the same value, as Windows does. Plain bytes:
// the driver's and the window's edges, where every 8-bit text is Windows-1252.
std::u16string toUtf16(std::string_view cp1252);

// A character outside the code page becomes '?'.
std::string fromUtf16(std::u16string_view utf16);

// UTF-8 <-> Windows-1252 for the edges where the platform speaks UTF-8
// (paths, the terminal, files of UTF-8 text). Malformed UTF-8 sequences become '?'.
common::Cp1252Text fromUtf8(common::Utf8View utf8);
common::Utf8Text toUtf8(common::Cp1252View cp1252);

// Well-formed UTF-8 only: no overlong forms, surrogates or code points past U+10FFFF.
// Bytes of unknown encoding: this is how they are told apart.
bool isValidUtf8(std::string_view text);
// UTF-8 to Windows-1252 with nothing replaced: nullopt when the text is not
// valid UTF-8 or holds a character the code page has no byte for.
std::optional<common::Cp1252Text> utf8ToCp1252Exact(common::Utf8View utf8);

std::u16string utf8ToUtf16(common::Utf8View utf8);
common::Utf8Text utf16ToUtf8(std::u16string_view utf16);

// Upper case by the code page's own rules: accented letters included,
// letters whose capital lies outside the code page (such as sharp s) unchanged.
char toUpper(char c);
std::string toUpper(std::string_view cp1252);

// Names compared as SQL Server's default collation and the profile functions do:
// equal when equal once upper-cased by toUpper.
bool sameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace codepage
