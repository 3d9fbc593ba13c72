#pragma once
// The TDS version a LOGINACK answers for the version a client asks for.
#include <cstdint>
#include <optional>
#include <string>

namespace sim::tds {

// The client's own version where the server knows it, the newest known below it otherwise;
// nothing for clients older than 7.1.
std::optional<std::uint32_t> loginAckVersion(std::uint32_t requested);
std::string hexVersion(std::uint32_t version);

}  // namespace sim::tds
