/*
 * Stands in for the SQL engine in the protocol tests: login accepts one fixed account, and a
 * session chooses its reply from the batch text. Sessions record what they receive in a FakeState
 * shared through the backend. Its mutex guards that record, and its condition variable lets
 * cancel() on another thread wake a blocked batch.
 */
#include "FakeBackend.h"

#include <string>

namespace tdstest {

// Keeps a reference to the state, which must therefore outlive the session.
FakeSession::FakeSession(FakeState& state) : state_(state) {
    std::lock_guard lock(state_.mutex);
    ++state_.sessionsOpen;
}

FakeSession::~FakeSession() {
    std::lock_guard lock(state_.mutex);
    ++state_.sessionsClosed;
    state_.changed.notify_all();
}

void FakeSession::executeBatch(std::string_view sql, sim::ReplySink& sink) {
    std::string text(sql);
    {
        std::lock_guard lock(state_.mutex);
        state_.batches.push_back(text);
        // Cleared under the lock at the start of each batch, so an earlier cancel cannot end a
        // later "wait".
        cancelled_ = false;
    }
    if (text.rfind("rows ", 0) == 0) {
        int n = std::stoi(text.substr(5));
        sink.columns({{"n", sim::ColumnType::Int, 0, true},
                      {"t", sim::ColumnType::NVarChar, 40, true},
                      {"v", sim::ColumnType::VarChar, 40, true}});
        for (int i = 0; i < n; ++i) {
            // Every tenth row is all null: "rows 10" gives nine filled rows, then a null one for i
            // = 9.
            if (i % 10 == 9) sink.row({sim::Value{}, sim::Value{}, sim::Value{}});
            else
                sink.row({std::int64_t{i}, "row " + std::to_string(i),
                          std::string("a\xc3\xa7\xc3\xa3o \xe2\x82\xac \xe4\xb8\xad")});
        }
        sink.done({sim::DoneKind::Done, sim::done_status::kCount, 0xC1, static_cast<std::uint64_t>(n)});
    } else if (text == "wait") {
        std::unique_lock lock(state_.mutex);
        state_.waiting = true;
        state_.changed.notify_all();
        // Waiting releases the mutex, so cancel() can take it. The predicate also catches a cancel
        // that came before the wait began. This branch sends no done record.
        state_.changed.wait(lock, [&] { return cancelled_; });
        state_.waiting = false;
    } else if (text == "fail") {
        sink.message({208, 1, 16, "Invalid object name 'x'.", "", 1});
        sink.done({sim::DoneKind::Done, sim::done_status::kError, 0xC1, 0});
    } else if (text == "throw") {
        throw std::runtime_error("boom");
    } else {
        sink.done({sim::DoneKind::Done, 0, 0xBE, 0});
    }
}

void FakeSession::executeRpc(const sim::RpcRequest& request, sim::ReplySink& sink) {
    {
        std::lock_guard lock(state_.mutex);
        state_.rpcs.push_back(request);
    }
    sink.returnStatus(0);
    sink.done({sim::DoneKind::DoneProc, 0, 0xE0, 0});
}

void FakeSession::cancel() {
    std::lock_guard lock(state_.mutex);
    cancelled_ = true;
    ++state_.cancels;
    state_.changed.notify_all();
}

sim::LoginResult FakeBackend::login(const sim::LoginRequest& request) {
    // Credentials are checked before the database, so a login wrong in both gets 18456. An empty
    // database name is accepted and becomes msgstore.
    if (request.user != "sa" || request.password != "Secr3t")
        return {
            false, "", "", {sim::ServerMessage{18456, 1, 14, "Login failed for user '" + request.user + "'.", "", 1}}};
    if (!request.database.empty() && request.database != "msgstore")
        return {
            false,
            "",
            "",
            {sim::ServerMessage{
                4060, 1, 11,
                "Cannot open database \"" + request.database + "\" requested by the login. The login failed.", "", 1}}};
    return {true, "msgstore", "us_english", {}};
}

std::unique_ptr<sim::SqlSession> FakeBackend::openSession(std::int32_t, const std::string&, const std::string&,
                                                          const std::string&) {
    return std::make_unique<FakeSession>(state);
}

}  // namespace tdstest
