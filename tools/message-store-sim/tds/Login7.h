#pragma once
// The LOGIN7 record: the fixed part, the offset/length table and its UTF-16 strings.
#include <cstdint>
#include <span>
#include <string>

namespace sim::tds {

struct Login7Request {
    std::uint32_t tdsVersion = 0;
    std::uint32_t packetSize = 0;  // 0: the server's default
    bool integratedSecurity = false;
    std::string hostName, userName, password, appName, serverName, library, language, database;
};

// Throws ProtocolError for a record whose fields point outside it.
Login7Request parseLogin7(std::span<const std::uint8_t> payload);

// The password as it travels: each byte's nibbles swapped, then XOR 0xA5.
std::string decodeLoginPassword(std::span<const std::uint8_t> obfuscated);

}  // namespace sim::tds
