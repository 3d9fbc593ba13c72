#pragma once
// The text conversions at the wire: UTF-16LE for Unicode fields, Windows-1252 for varchar data.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gateway/CodePage.h"

namespace sim::tds {

// Invalid input (bad UTF-8, lone surrogates) becomes U+FFFD; conversion never fails.
using codepage::utf16ToUtf8;
using codepage::utf8ToUtf16;
// count UTF-16 code units read from little-endian bytes
std::string utf16leToUtf8(std::span<const std::uint8_t> bytes);
// Characters outside Windows-1252 become '?', as SQL Server stores them in a varchar;
// so do the five code points the code page leaves undefined.
std::string utf8ToCp1252(std::string_view utf8);

}  // namespace sim::tds
