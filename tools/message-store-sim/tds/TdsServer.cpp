/*
 * Runs an accept thread that gives each client a Connection and a session thread, and keeps both
 * in a list until they are joined. The accept loop polls the listener together with one end of a
 * socket pair; stop() writes to the other end to wake it. Finished sessions are reaped when the
 * next client arrives, so the count checked against the connection limit is current. Shortages of
 * descriptors, memory or threads cause a pause and a log line at most, and the loop goes on.
 */
#include "TdsServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sim::tds {

TdsServer::TdsServer(SessionBackend& backend, Faults* faults, ServerLog& log, ServerLimits limits)
    : backend_(backend), faults_(faults), log_(log), limits_(limits), nextSpid_(limits.firstSpid) {}

TdsServer::~TdsServer() {
    stop();
}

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
    // Nothing to do before start() or after an earlier stop(), so the destructor can call this
    // regardless.
    if (!acceptor_.joinable()) return;
    const std::array<std::uint8_t, 1> wake = {1};
    // The byte is never read, so wakeRead_ stays readable and ends both a running backOff() and
    // the next poll of the accept loop.
    wakeWrite_.writeAll(wake);
    // Once the accept thread is gone, no further session can join the list taken below.
    acceptor_.join();
    listener_.close();
    std::list<Served> served;
    {
        std::lock_guard lock(mutex_);
        served.swap(served_);
    }
    // All sessions are interrupted before the first join, so they wind down side by side and not
    // one after another.
    for (Served& s : served) s.connection->interrupt();
    for (Served& s : served) s.thread.join();
    wakeRead_.close();
    wakeWrite_.close();
}

std::uint16_t TdsServer::takeSpid() {
    std::uint16_t spid = nextSpid_;
    // After 65535 the numbers start again at 51.
    nextSpid_ = nextSpid_ == UINT16_MAX ? std::uint16_t{51} : static_cast<std::uint16_t>(nextSpid_ + 1);
    return spid;
}

std::size_t TdsServer::reapFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = served_.begin(); it != served_.end();) {
        if (it->connection->finished()) {
            // The connection has reported that it is finished, so this waits only for the thread's
            // last steps.
            it->thread.join();
            it = served_.erase(it);
        } else {
            ++it;
        }
    }
    return served_.size();
}

void TdsServer::backOff(std::chrono::milliseconds pause) {
    // Sleeps on the wake socket, so that stop() cuts the pause short.
    pollfd wake{wakeRead_.fd(), POLLIN, 0};
    ::poll(&wake, 1, static_cast<int>(pause.count()));
}

bool TdsServer::resourceLogDue() {
    const auto now = std::chrono::steady_clock::now();
    // A zero time point means nothing was logged yet, so the first shortage is reported whatever
    // the clock reads.
    if (lastResourceLog_ != std::chrono::steady_clock::time_point{} && now - lastResourceLog_ < kResourceLogSpan)
        return false;
    lastResourceLog_ = now;
    return true;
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
        if (!client.valid()) {
            // Saved at once, since later calls may overwrite errno.
            const int error = errno;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // The connection waits in the backlog; polling again at once would spin.
                if (!outOfResources_ && resourceLogDue())
                    log_.line(std::string("cannot accept connections for now: ") + std::strerror(error));
                outOfResources_ = true;
                backOff(std::chrono::milliseconds(100));
            }
            continue;
        }
        const std::size_t open = reapFinished();
        if (faults_ && faults_->refusing()) {
            log_.line("connection refused by fault injection");
            // Leaving the iteration destroys client, which closes the refused connection; the same
            // holds at the cap below.
            continue;
        }
        if (open >= limits_.maxConnections) {
            if (!atCap_) log_.line("refusing connections: " + std::to_string(open) + " already open, the most allowed");
            atCap_ = true;
            continue;
        }
        atCap_ = false;
        bool started = false;
        {
            std::lock_guard lock(mutex_);
            try {
                // Shared between the list and the thread's lambda, so the object lives as long as
                // either needs it.
                auto connection =
                    std::make_shared<Connection>(std::move(client), takeSpid(), backend_, faults_, log_, limits_);
                // The slot first: a thread must never be left without an owner to join it.
                served_.push_back(Served{connection, {}});
                try {
                    served_.back().thread = std::thread([connection] { connection->serve(); });
                } catch (...) {
                    served_.pop_back();
                    throw;
                }
                started = true;
            } catch (const std::exception& e) {
                // No thread or no memory for it: the connection closes unserved and the server goes on.
                if (!outOfResources_ && resourceLogDue())
                    log_.line(std::string("cannot start a session thread for now: ") + e.what());
            }
        }
        // A session that started ends the shortage, so the next one may be logged again.
        outOfResources_ = !started;
        if (!started) backOff(std::chrono::milliseconds(50));
    }
}

}  // namespace sim::tds
