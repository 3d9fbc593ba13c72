#pragma once
// The listener: accepts connections and serves each on its own thread with SPIDs from 51.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Connection.h"
#include "ServerLog.h"
#include "SessionBackend.h"
#include "Socket.h"
#include "sim/Faults.h"
#include "sim/ServerLimits.h"

namespace sim::tds {

class TdsServer {
public:
    TdsServer(SessionBackend& backend, Faults* faults, ServerLog& log, ServerLimits limits = {});
    ~TdsServer();
    TdsServer(const TdsServer&) = delete;
    TdsServer& operator=(const TdsServer&) = delete;

    std::uint16_t start(const std::string& host, std::uint16_t port);
    void stop();  // closes the listener, ends every session and waits for their threads
    std::uint16_t port() const { return port_; }

private:
    struct Served {
        std::shared_ptr<Connection> connection;
        std::thread thread;
    };
    void acceptLoop();
    void backOff(std::chrono::milliseconds pause);  // waits, or less when stopping
    std::size_t reapFinished();                     // the connections still served
    std::uint16_t takeSpid();

    SessionBackend& backend_;
    Faults* faults_;
    ServerLog& log_;
    Socket listener_;
    Socket wakeRead_, wakeWrite_;
    std::thread acceptor_;
    std::atomic<std::uint16_t> port_ = 0;
    std::mutex mutex_;
    std::list<Served> served_;
    ServerLimits limits_;
    std::uint16_t nextSpid_;
    bool atCap_ = false, outOfResources_ = false;  // logged once per episode
    // Descriptors freed by one ending session start a new episode at once; one line
    // per this span is enough for a shortage that comes and goes.
    static constexpr std::chrono::seconds kResourceLogSpan{10};
    std::chrono::steady_clock::time_point lastResourceLog_{};
    bool resourceLogDue();
};

}  // namespace sim::tds
