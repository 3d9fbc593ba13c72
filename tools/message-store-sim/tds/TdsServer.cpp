#include "TdsServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sim::tds {

TdsServer::TdsServer(SessionBackend& backend, Faults* faults, ServerLog& log)
    : backend_(backend), faults_(faults), log_(log) {}

TdsServer::~TdsServer() { stop(); }

std::uint16_t TdsServer::start(const std::string& host, std::uint16_t port) {
    if (acceptor_.joinable()) throw std::logic_error("server already started");
    listener_ = listenOn(host, port);
    std::array<int, 2> pair{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    wakeRead_ = Socket(pair[0]);
    wakeWrite_ = Socket(pair[1]);
    port_ = localPort(listener_);
    acceptor_ = std::thread([this] { acceptLoop(); });
    return port_;
}

void TdsServer::stop() {
    if (!acceptor_.joinable()) return;
    const std::array<std::uint8_t, 1> wake = {1};
    wakeWrite_.writeAll(wake);
    acceptor_.join();
    listener_.close();
    std::list<Served> served;
    {
        std::lock_guard lock(mutex_);
        served.swap(served_);
    }
    for (Served& s : served) s.connection->interrupt();
    for (Served& s : served) s.thread.join();
    wakeRead_.close();
    wakeWrite_.close();
}

std::uint16_t TdsServer::takeSpid() {
    std::uint16_t spid = nextSpid_;
    nextSpid_ = nextSpid_ == UINT16_MAX ? kFirstSpid : static_cast<std::uint16_t>(nextSpid_ + 1);
    return spid;
}

void TdsServer::reapFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = served_.begin(); it != served_.end();) {
        if (it->connection->finished()) {
            it->thread.join();
            it = served_.erase(it);
        } else {
            ++it;
        }
    }
}

void TdsServer::acceptLoop() {
    for (;;) {
        std::array<pollfd, 2> fds = {{{listener_.fd(), POLLIN, 0}, {wakeRead_.fd(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            log_.line(std::string("poll failed: ") + std::strerror(errno));
            return;
        }
        if (fds[1].revents != 0) return;
        if (!(fds[0].revents & POLLIN)) continue;
        Socket client(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) continue;
        reapFinished();
        if (faults_ && faults_->refusing()) {
            log_.line("connection refused by fault injection");
            continue;
        }
        std::lock_guard lock(mutex_);
        auto connection = std::make_shared<Connection>(std::move(client), takeSpid(), backend_, faults_, log_);
        served_.push_back(Served{connection, std::thread([connection] { connection->serve(); })});
    }
}

}  // namespace sim::tds
