#pragma once
// A scripted SQL side for the protocol tests: the batch text picks the reply.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SessionBackend.h"

namespace tdstest {

struct FakeState {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> batches;
    std::vector<sim::RpcRequest> rpcs;
    int cancels = 0;
    int sessionsOpen = 0;
    int sessionsClosed = 0;
    bool waiting = false;
};

// "rows N": N rows of (int, nvarchar, varchar); "wait": blocks until cancelled;
// "fail": error 208; "throw": the engine fails; anything else: a plain DONE.
class FakeSession : public sim::SqlSession {
public:
    explicit FakeSession(FakeState& state);
    ~FakeSession() override;
    void executeBatch(std::string_view sql, sim::ReplySink& sink) override;
    // Keeps the request and answers RETURNSTATUS 0 and DONEPROC.
    void executeRpc(const sim::RpcRequest& request, sim::ReplySink& sink) override;
    void cancel() override;
    std::string database() const override { return "msgstore"; }

private:
    FakeState& state_;
    bool cancelled_ = false;
};

class FakeBackend : public sim::tds::SessionBackend {
public:
    sim::LoginResult login(const sim::LoginRequest& request) override;
    std::unique_ptr<sim::SqlSession> openSession(std::int32_t spid, const std::string& user,
                                                 const std::string& database, const std::string& language) override;
    std::string serverName() const override { return "FAKESRV"; }
    FakeState state;
};

}  // namespace tdstest
