#pragma once
// Windows-1252, the 8-bit code page in which the tool carries its texts.
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

// Every byte maps to one UTF-16 unit; the five bytes Windows-1252 leaves
// undefined map to the C1 control of the same value, as Windows does.
std::u16string toUtf16(std::string_view cp1252);

// A character outside the code page becomes '?'.
std::string fromUtf16(std::u16string_view utf16);

// UTF-8 <-> Windows-1252 for the edges where the platform speaks UTF-8
// (file names, Qt). Malformed UTF-8 sequences become '?'.
std::string fromUtf8(std::string_view utf8);
std::string toUtf8(std::string_view cp1252);

// Well-formed UTF-8 only: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUtf8(std::string_view text);
// UTF-8 to Windows-1252 with nothing replaced: nullopt when the text is not
// valid UTF-8 or holds a character the code page has no byte for.
std::optional<std::string> utf8ToCp1252Exact(std::string_view utf8);

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Upper case by the code page's own rules: accented letters included,
// letters whose capital lies outside the code page (such as sharp s) unchanged.
char toUpper(char c);
std::string toUpper(std::string_view cp1252);

// Names compared as SQL Server's default collation and the profile functions do:
// equal when equal once upper-cased by toUpper.
bool sameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace codepage
