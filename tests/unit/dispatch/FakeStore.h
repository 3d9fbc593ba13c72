#pragma once
// The store port in memory: each execute is one transaction that stores all its
// cliente_NewDoc calls or none, and a held lock refuses them as SQL Server does.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/DatabaseError.h"
#include "gateway/StorePort.h"

namespace dispatch::test {

class FakeStore : public gateway::StorePort {
public:
    // While true, every execute that calls the procedure fails as a lock time-out (1222).
    bool lockHeld = false;
    // Set: the next execute loses the link before any reply, and the session is gone.
    bool dropNextReply = false;
    bool connected = false;
    // cliente_NewDoc calls stored so far.
    std::size_t storedCalls = 0;
    // A phone's statements are refused this many more times (any execute that carries one of them).
    std::map<std::string, int> refusals;
    // Executes that carried each phone watched in `refusals`, refused or not.
    std::map<std::string, int> attempts;

    bool ConnectMessageStore(gateway::LogSink&) override {
        connected = true;
        return true;
    }
    void DisconnectMessageStore() override { connected = false; }

    gateway::QueryResult open(const std::string& sql) override {
        // The sender's look for a transaction left open: the fake never leaves one.
        if (sql == "SELECT @@TRANCOUNT")
            return gateway::QueryResult(std::vector<gateway::QueryResult::Column>{{"", "0"}});
        throw gateway::DatabaseError("FakeStore: unexpected query " + sql);
    }

    void execute(const std::string& sql) override {
        requireConnected();
        if (dropNextReply) {
            dropNextReply = false;
            connected = false;
            throw gateway::DatabaseError(
                {gateway::DiagnosticRecord{"08S01", 0, "Communication link failure", {}, {}, {}}});
        }
        const std::size_t calls = callsIn(sql);
        bool refused = false;
        for (auto& [phone, left] : refusals) {
            if (sql.find("'" + phone + "'") == std::string::npos) continue;
            ++attempts[phone];
            if (left > 0) {
                --left;
                refused = true;
            }
        }
        if (refused)
            throw gateway::DatabaseError({gateway::DiagnosticRecord{"42000", 50000, "Telefone recusado", 1, 16, "cliente_NewDoc"}});
        if (lockHeld && calls > 0)
            throw gateway::DatabaseError(
                {gateway::DiagnosticRecord{"42000", 1222, "Lock request time out period exceeded.", 56, 16, {}}});
        storedCalls += calls;
    }

    void close() override {}
    std::optional<std::filesystem::path> settingsFile() const override { return std::nullopt; }

private:
    void requireConnected() const {
        if (!connected) throw gateway::DatabaseError("FakeStore: not connected");
    }

    static std::size_t callsIn(std::string_view sql) {
        constexpr std::string_view kCall = "cliente_NewDoc";
        std::size_t calls = 0;
        for (std::size_t at = sql.find(kCall); at != std::string_view::npos; at = sql.find(kCall, at + 1)) ++calls;
        return calls;
    }
};

}  // namespace dispatch::test
