#pragma once
// CRC-32 (IEEE 802.3, zlib's): the journal's record checksum.
#include <cstdint>
#include <string_view>

namespace common {

// Of `bytes`, continuing from `crc` (the CRC of what came before, 0 to start).
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace common
