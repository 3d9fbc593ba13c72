#pragma once
// The text conversions at the wire: UTF-16LE for Unicode fields, Windows-1252 for varchar data.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ServerText.h"

namespace sim::tds {

using text::utf16ToUtf8;
using text::utf8ToUtf16;
using text::utf8ToVarchar;
// count UTF-16 code units read from little-endian bytes
std::string utf16leToUtf8(std::span<const std::uint8_t> bytes);

}  // namespace sim::tds
