/*
 * Owns a POSIX TCP descriptor and moves whole buffers through it, looping over the partial
 * transfers that recv and send may make. A descriptor of -1 means no socket, and moving or closing
 * leaves that value behind, so one object at a time closes a given descriptor. Reads report a
 * short count at end of stream or on error, while writes and setup throw std::system_error.
 * listenOn builds the listening socket, and localPort then tells which port it got.
 */
#include "Socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace sim::tds {

Socket::~Socket() {
    close();
}

Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Without the self-check, close() would drop the very descriptor being kept.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::size_t Socket::readFully(std::span<std::uint8_t> buffer) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        ssize_t n = ::recv(fd_, buffer.data() + got, buffer.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the peer's orderly close and a negative result an error; the caller sees a short
        // count for both.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::size_t Socket::readFullyBefore(std::span<std::uint8_t> buffer, std::chrono::steady_clock::time_point deadline,
                                    bool& timedOut) {
    timedOut = false;
    std::size_t got = 0;
    while (got < buffer.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fd_, POLLIN, 0};
        // The cast above drops fractions, so 2.7 ms left counts as 2 and the extra one keeps poll
        // from waking early. Longer waits go in slices of 60 s, and the loop works out the rest
        // anew.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count() + 1, 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        ssize_t n = ::recv(fd_, buffer.data() + got, buffer.size() - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void Socket::writeAll(std::span<const std::uint8_t> data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error here, where SIGPIPE would end
        // the process.
        ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), "send");
        sent += static_cast<std::size_t>(n);
    }
}

void Socket::shutdownBoth() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Socket::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Socket listenOn(const std::string& host, std::uint16_t port) {
    // Held by a Socket from the start, so each throw below also closes the descriptor.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) throw std::system_error(errno, std::generic_category(), "socket");
    int on = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::system_error(EINVAL, std::generic_category(), "not an IPv4 address: " + host);
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::system_error(errno, std::generic_category(), "bind " + host + ":" + std::to_string(port));
    if (::listen(s.fd(), 64) != 0) throw std::system_error(errno, std::generic_category(), "listen");
    return s;
}

std::uint16_t localPort(const Socket& socket) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::system_error(errno, std::generic_category(), "getsockname");
    return ntohs(addr.sin_port);
}

}  // namespace sim::tds
