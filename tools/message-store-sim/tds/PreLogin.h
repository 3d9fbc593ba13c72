#pragma once
// The PRELOGIN exchange: the client's options in, the server's answer out.
#include <cstdint>
#include <span>

#include "ByteBuffer.h"

namespace sim::tds {

struct PreLoginRequest {
    std::uint8_t encryption = 0x02;  // what the client said; "not supported" when it said nothing
};

// Throws ProtocolError when an option points outside the message.
PreLoginRequest parsePreLogin(std::span<const std::uint8_t> payload);

// The server never encrypts: it answers "encryption not supported".
Bytes preLoginResponse();

// A client that asks for encryption cannot go on with a server that has none.
bool clientRequiresEncryption(const PreLoginRequest& request);

}  // namespace sim::tds
