#pragma once
// An engine over an in-memory store with one login, and sessions to drive it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RecordingSink.h"
#include "sim/Engine.h"

namespace sim::test {

inline Config testConfig(bool caseSensitive = false) {
    Config c;
    c.logins = {{"remessa", "s3cret", "msgstore"}};
    c.databases = {"msgstore", "master"};
    c.caseSensitive = caseSensitive;
    c.serverName = "TESTSTORE";
    return c;
}

// One cliente_NewDoc statement as the tool writes it, terminator included.
inline std::string newDoc(const std::string& message = "Oi", const std::string& phone = "123",
                          const std::string& sendAt = "0", int customer = 12, int user = 7) {
    return "exec cliente_NewDoc " + std::to_string(customer) + "," + std::to_string(user) + "," + sendAt +
           ",'N','N','" + message + "','" + phone + "','API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : L','N';\r";
}

class EngineFixture : public ::testing::Test {
protected:
    explicit EngineFixture(bool caseSensitive = false)
        : store(":memory:"), engine(testConfig(caseSensitive), store, faults) {}

    std::unique_ptr<SqlSession> open(std::int32_t spid = 51) { return engine.openSession(spid, "remessa", "msgstore"); }

    // Runs one batch on the fixture's session and returns what it answered.
    RecordingSink run(const std::string& sql) {
        if (!session) session = open();
        RecordingSink sink;
        session->executeBatch(sql, sink);
        return sink;
    }

    std::vector<std::string> storedMessages() const {
        std::vector<std::string> out;
        for (const auto& c : store.calls()) out.push_back(c.message);
        return out;
    }

    Store store;
    Faults faults;
    Engine engine;
    std::unique_ptr<SqlSession> session;
};

}  // namespace sim::test
