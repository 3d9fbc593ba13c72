/*
 * Picks the protocol version to answer a login with, and formats version numbers as hexadecimal
 * text.
 */
#include "TdsVersion.h"

#include <array>
#include <cstdio>

#include "TdsProtocol.h"

namespace sim::tds {

std::optional<std::uint32_t> loginAckVersion(std::uint32_t requested) {
    // Newest first, so the first entry not above the request is the closest: 0x75000000 gets k74,
    // 0x70000000 gets nothing.
    constexpr std::array<std::uint32_t, 5> known = {tds_version::k74, tds_version::k73B, tds_version::k73A,
                                                    tds_version::k72, tds_version::k71};
    // Compare on the major/minor byte pair: 7.1 clients send 0x71000000 or 0x71000001.
    for (std::uint32_t v : known)
        if ((requested & 0xFFFF0000u) >= (v & 0xFFFF0000u)) return v;
    return std::nullopt;
}

std::string hexVersion(std::uint32_t version) {
    // "0x", eight digits and the terminator make 11.
    std::array<char, 11> text{};
    std::snprintf(text.data(), text.size(), "0x%08X", version);
    return text.data();
}

}  // namespace sim::tds
