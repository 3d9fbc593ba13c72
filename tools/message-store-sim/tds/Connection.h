#pragma once
// One client connection: PRELOGIN, LOGIN7, then requests until the client leaves. A reader
// thread takes packets off the socket so that an ATTENTION can cancel a running batch.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Packet.h"
#include "ServerLog.h"
#include "SessionBackend.h"
#include "Socket.h"
#include "TdsReplySink.h"
#include "TokenWriter.h"
#include "sim/Faults.h"
#include "sim/ServerLimits.h"

namespace sim::tds {

class Connection {
public:
    Connection(Socket socket, std::uint16_t spid, SessionBackend& backend, Faults* faults, ServerLog& log,
               ServerLimits limits = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void serve();      // runs until the session ends; the socket is closed on return
    void interrupt();  // from any thread: ends serve() soon, cancelling a running batch
    bool finished() const { return finished_; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Wait { Ready, Idle, NoLogin };
    void readLoop();
    Wait waitForRequest();
    // When the packet being read must be in: the idle time-out from now, and before login
    // no later than the login time-out from the connection's start.
    Clock::time_point readDeadline() const;
    void refuseTls();
    std::optional<Message> next();
    bool waitForEnd(std::chrono::milliseconds limit);  // true when the session should end
    bool attentionQueued();
    bool takeQueuedAttention();  // removes the first ATTENTION waiting, if there is one

    bool logIn();
    bool handleRequest(Message& request);
    bool runBatch(Message& request);
    bool runRpc(const Message& request);
    bool runTransactionRequest(const Message& request);
    // Runs a request on the session under the executing flag, so that ATTENTION can cancel it;
    // dropAfter: the reply is withheld and the session ends.
    bool execute(const Message& request, bool dropAfter, const std::function<void(TdsReplySink&)>& run);
    void answerAttention();
    void refuseTooLarge();  // the error a request past the largest gets before the session ends
    void sendPacket(std::span<const std::uint8_t> packet);
    void say(const std::string& text);

    Socket socket_;
    std::uint16_t spid_;
    SessionBackend& backend_;
    Faults* faults_;
    ServerLog& log_;

    TokenContext context_;
    std::uint32_t packetSize_ = kDefaultPacketSize;
    ServerLimits limits_;
    std::atomic<std::size_t> maxMessage_;                    // raised at login to what SQL Server takes: 65,536 packets
    std::atomic<std::uint32_t> maxPacket_ = kMaxPacketSize;  // the negotiated size, once logged in
    std::atomic<bool> loggedIn_ = false;
    const Clock::time_point opened_ = Clock::now();
    std::string user_, database_, language_;

    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Message> queue_;
    static constexpr std::size_t kMaxQueued = 8;  // requests read ahead of the one running
    bool streamEnded_ = false;
    bool stopping_ = false;
    bool executing_ = false;
    std::unique_ptr<SqlSession> session_;  // replaced only while executing_ is false
    std::atomic<bool> finished_ = false;
};

}  // namespace sim::tds
