#pragma once
// A TCP socket owned by one object; closing is idempotent.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sim::tds {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Reads exactly buffer.size() bytes. Returns the count read before the peer closed
    // (less than asked only at end of stream or error).
    std::size_t readFully(std::span<std::uint8_t> buffer);
    // The same, giving up at the deadline: timedOut tells a stalled peer from one that left.
    std::size_t readFullyBefore(std::span<std::uint8_t> buffer, std::chrono::steady_clock::time_point deadline,
                                bool& timedOut);
    // Throws std::system_error when the peer is gone.
    void writeAll(std::span<const std::uint8_t> data);
    // Wakes a thread blocked in readFully without releasing the descriptor.
    void shutdownBoth();
    void close();

private:
    int fd_ = -1;
};

// A listening socket on host:port (port 0: ephemeral). Throws std::system_error.
Socket listenOn(const std::string& host, std::uint16_t port);
std::uint16_t localPort(const Socket& socket);

}  // namespace sim::tds
