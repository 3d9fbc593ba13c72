#pragma once
// Text as the server converts it: Windows-1252 for varchar data and non-Unicode
// literals, UTF-16 on the wire, UTF-8 inside the simulator. The conversions are
// the C library's (iconv, towupper), never the product's code page.
#include <string>
#include <string_view>

namespace sim::text {

// Loads what the conversions need (iconv's tables, the C.UTF-8 locale) once, at
// start-up: a session must not need a file descriptor to convert a text, as it may
// run when none is left. Throws std::runtime_error when the C library lacks one.
void prepare();

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the C1 control of the same value.
std::string cp1252ToUtf8(std::string_view cp1252);

// UTF-8 as a varchar stores it: a character without a byte becomes '?', the
// five C1 controls of the undefined bytes included.
std::string utf8ToVarchar(std::string_view utf8);

// UTF-8 through the code page and back, as a non-Unicode literal is: a character
// without a byte becomes '?'; the five C1 controls stay, as the bytes they stand for.
std::string throughCodePage(std::string_view utf8);

// Malformed input (bad UTF-8, lone surrogates) becomes U+FFFD; never fails.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// Little-endian UTF-16 as it comes off the wire, without a copy in between; a last odd byte
// is left out.
std::string utf16leToUtf8(std::string_view utf16le);

// Case-insensitive equality as the default collation has it: a letter and its
// capital match when both are in Windows-1252; any other character only itself.
bool sameIgnoringCase(std::string_view utf8a, std::string_view utf8b);

}  // namespace sim::text
