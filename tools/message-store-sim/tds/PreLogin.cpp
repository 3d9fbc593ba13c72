/*
 * Reads the client's option table for its encryption setting, and builds an answer that does not
 * depend on what the client sent. Both directions share one layout: five-byte entries of token,
 * offset and length, a terminator, then the data the offsets point to.
 */
#include "PreLogin.h"

#include <array>
#include <vector>

#include "ServerIdentity.h"
#include "TdsProtocol.h"

namespace sim::tds {

PreLoginRequest parsePreLogin(std::span<const std::uint8_t> payload) {
    ByteReader r(payload);
    PreLoginRequest request;
    for (;;) {
        std::uint8_t option = r.u8();
        if (option == prelogin_option::kTerminator) break;
        std::uint16_t offset = r.u16be();
        std::uint16_t length = r.u16be();
        if (std::size_t{offset} + length > payload.size()) throw ProtocolError("PRELOGIN option outside the message");
        if (option == prelogin_option::kEncryption) {
            // An empty option may point right at the end of the payload, where reading its first
            // byte would run past it.
            if (length < 1) throw ProtocolError("PRELOGIN encryption option without a value");
            request.encryption = payload[offset];
        }
    }
    return request;
}

Bytes preLoginResponse() {
    struct Option {
        std::uint8_t token;
        std::vector<std::uint8_t> data;
    };
    const std::array<Option, 4> options = {{
        {prelogin_option::kVersion,
         {kServerVersion[0], kServerVersion[1], kServerVersion[2], kServerVersion[3], 0x00, 0x00}},
        {prelogin_option::kEncryption, {encryption::kNotSupported}},
        {prelogin_option::kInstance, {0x00}},
        {prelogin_option::kMars, {0x00}},
    }};
    ByteWriter w;
    // The data starts after four entries and the terminator, at 4 * 5 + 1 = 21. The six version
    // bytes then put the encryption value at 27, the instance at 28 and MARS at 29.
    std::uint16_t offset = static_cast<std::uint16_t>(options.size() * 5 + 1);
    for (const Option& o : options) {
        w.u8(o.token);
        w.u16be(offset);
        w.u16be(static_cast<std::uint16_t>(o.data.size()));
        offset = static_cast<std::uint16_t>(offset + o.data.size());
    }
    w.u8(prelogin_option::kTerminator);
    for (const Option& o : options) w.raw(o.data);
    return w.take();
}

bool clientRequiresEncryption(const PreLoginRequest& request) {
    return request.encryption == encryption::kOn || request.encryption == encryption::kRequired;
}

}  // namespace sim::tds
