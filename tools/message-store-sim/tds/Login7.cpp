/*
 * Turns the login record into settings and UTF-8 strings. One reader moves forward through the
 * fixed part and then the offset/length table, while each string is fetched from wherever its
 * entry points. The entries carry no tags, so the order of the reads alone decides which string
 * lands in which member.
 */
#include "Login7.h"

#include <vector>

#include "ByteBuffer.h"
#include "Text.h"

namespace sim::tds {
namespace {

constexpr std::size_t kFixedPart = 36;              // Length .. ClientLCID
constexpr std::size_t kOffsetsUpTo71 = 86;          // through ibAtchDBFile/cchAtchDBFile
constexpr std::uint8_t kIntegratedSecurity = 0x80;  // OptionFlags2 fIntSecurity
constexpr std::size_t kOptionFlags2At = 25;

}  // namespace

std::string decodeLoginPassword(std::span<const std::uint8_t> obfuscated) {
    std::vector<std::uint8_t> plain(obfuscated.begin(), obfuscated.end());
    // Undoes the client's two steps in reverse order, XOR first: 0xB3 becomes 0x16 and then 0x61,
    // the letter a.
    for (std::uint8_t& b : plain) {
        b ^= 0xA5;
        b = static_cast<std::uint8_t>((b << 4) | (b >> 4));
    }
    return utf16leToUtf8(plain);
}

Login7Request parseLogin7(std::span<const std::uint8_t> payload) {
    ByteReader r(payload);
    std::uint32_t length = r.u32();
    // The minimum covers the whole offset table, so the reads below stay inside the record.
    if (length < kOffsetsUpTo71 || length > payload.size()) throw ProtocolError("LOGIN7 length out of range");
    std::span<const std::uint8_t> record = payload.first(length);

    Login7Request login;
    login.tdsVersion = r.u32();
    login.packetSize = r.u32();
    r.skip(kOptionFlags2At - r.position());
    login.integratedSecurity = (r.u8() & kIntegratedSecurity) != 0;
    r.skip(kFixedPart - r.position());

    // Reads one offset/length pair and the UTF-16 string it names.
    auto field = [&](bool password = false) {
        std::uint16_t offset = r.u16();
        std::uint16_t chars = r.u16();
        std::size_t bytes = std::size_t{chars} * 2;
        // Offsets count from the start of the record. The sum is done in size_t, so two 16-bit
        // values cannot wrap it.
        if (offset + bytes > record.size()) throw ProtocolError("LOGIN7 string outside the record");
        auto data = record.subspan(offset, bytes);
        return password ? decodeLoginPassword(data) : utf16leToUtf8(data);
    };
    login.hostName = field();
    login.userName = field();
    login.password = field(true);
    login.appName = field();
    login.serverName = field();
    r.skip(4);  // ibExtension/cbExtension (FEATUREEXT, not answered)
    login.library = field();
    login.language = field();
    login.database = field();
    return login;
}

}  // namespace sim::tds
