#pragma once
// Fault injection, set by tests (any thread) and consulted by the engine and the TDS layer.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "sim/Reply.h"

namespace sim {

// How an injected cliente_NewDoc error ends work.
enum class CallErrorKind {
    RunTime,    // as the engine's own run-time errors: XACT_ABORT ON stops the batch and rolls back
    Raiserror,  // raised by the procedure with RAISERROR: only that call fails, XACT_ABORT or not
};

struct CallFault {
    ServerMessage error;
    CallErrorKind kind = CallErrorKind::RunTime;
};

class Faults {
public:
    // The error a refused phone or --fail-call raises: 50000, severity 16, state 1.
    static ServerMessage refusedByServer();

    // Engine side. Counts are server-wide and start at 1 from the moment the fault is set.
    void failCall(std::int64_t nth, ServerMessage error,
                  CallErrorKind kind = CallErrorKind::RunTime);  // the nth cliente_NewDoc call raises error
    void failPhone(const std::string& phone);  // every call for this phone raises refusedByServer() (RAISERROR)
    void failPhone(const std::string& phone, CallFault fault);  // every call for this phone raises fault.error
    void dropAtStatement(std::int64_t nth);  // the connection drops as the nth statement is about to run
    // Once the nth cliente_NewDoc call has run (committed when no transaction holds it), `exit`
    // runs; the executable passes one that ends the process at once, as a crash would.
    void exitAfterCalls(std::int64_t nth, std::function<void()> exit);

    // TDS side.
    void dropBeforeReply(std::int64_t nthRequest);  // the nth request is read, then the socket closes unanswered
    void dropAfterBatch(std::int64_t nthBatch);  // the nth SQL batch runs to its end, then the socket closes unanswered
    void delayReplies(std::chrono::milliseconds delay);
    void refuseConnections(bool refuse);  // accept, then close at once
    void stallLogins(bool stall);         // read LOGIN7 and never answer

    void clear();

    // Consulted per event; each call advances its counter.
    std::optional<CallFault> onNewDocCall();                                 // before the arguments are bound
    std::optional<CallFault> onNewDocPhone(const std::string& phone) const;  // once they are
    bool onStatement();                                                      // true: drop now
    std::function<void()> onCallDone();                                      // the exit to run now, or none
    bool onRequest();                                                        // true: drop before replying
    bool onBatch();  // true: run it, then drop instead of replying
    std::chrono::milliseconds replyDelay() const;
    bool refusing() const;
    bool stalling() const;

private:
    mutable std::mutex mutex_;
    std::int64_t callCount_ = 0, failAtCall_ = 0;
    std::optional<CallFault> callError_;
    std::map<std::string, CallFault> failPhones_;
    std::int64_t statementCount_ = 0, dropAtStatement_ = 0;
    std::int64_t requestCount_ = 0, dropAtRequest_ = 0;
    std::int64_t batchCount_ = 0, dropAfterBatch_ = 0;
    std::int64_t doneCallCount_ = 0, exitAfterCall_ = 0;
    std::function<void()> exit_;
    std::chrono::milliseconds delay_{0};
    bool refuse_ = false, stall_ = false;
};

}  // namespace sim
