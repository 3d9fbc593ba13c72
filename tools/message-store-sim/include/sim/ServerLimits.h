#pragma once
// What one simulator process lets its clients take.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace sim {

struct ServerLimits {
    std::size_t maxConnections = 256;        // more are accepted and closed at once, with a logged reason
    std::chrono::seconds idleTimeout{0};     // a connection that sends nothing this long outside a request ends; 0: never
    std::size_t maxMessageBeforeLogin = 32 * 1024;  // PRELOGIN and LOGIN7 are far smaller
    std::uint16_t firstSpid = 51;            // session numbers count up from here
};

}  // namespace sim
