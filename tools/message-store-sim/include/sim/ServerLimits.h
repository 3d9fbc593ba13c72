#pragma once
// What one simulator process lets its clients take.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace sim {

struct ServerLimits {
    std::size_t maxConnections = 256;  // more are accepted and closed at once, with a logged reason
    // A connection that sends nothing this long outside a request ends, and so does one whose packet
    // (or the next packet of its request) takes longer than this to arrive; 0: never.
    std::chrono::seconds idleTimeout{0};
    // PRELOGIN and LOGIN7 must be done this long after the connection opens: the 15 s of the
    // usual client login time-outs; 0: never.
    std::chrono::seconds loginTimeout{15};
    std::size_t maxMessageBeforeLogin = 32 * 1024;  // PRELOGIN and LOGIN7 are far smaller
    std::uint16_t firstSpid = 51;                   // session numbers count up from here
};

}  // namespace sim
