#pragma once
// The gateway against an in-process message-store simulator on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SimulatedStore.h"
#include "TempFolder.h"
#include "gateway/LogSink.h"
#include "gateway/MessageStore.h"
#include "sim/MessageStoreServer.h"

namespace e2e {

// Every secret the suite uses; none of them may ever reach a log line.
inline const std::string kSqlUser = "remessa";
inline const std::string kSqlPassword = "Sq;l=P{w}}d";  // ODBC's delimiters, all of them
inline const std::string kWrongSqlPassword = "not;the=one}";
inline const std::string kDatabase = "mensagens";
std::vector<std::string>& secrets();  // the above plus every API password a test uses

// Every line any test logged; checked for secrets when the suite ends.
std::vector<std::string>& suiteLog();

// One test's log, which also feeds the suite's.
class TestLog : public gateway::LogSink {
public:
    void logLine(common::Cp1252View message) override;
    std::vector<std::string> lines;
};

struct SettingsOverride {
    std::string server = "127.0.0.1";
    std::string database = kDatabase;
    std::string username = kSqlUser;
    std::string password = kSqlPassword;
    int port = 0;  // 0: the simulator's
};

class GatewaySim : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // (Re)starts the simulator with this collation and the given extra logins.
    void startServer(bool caseSensitive = false, const std::vector<sim::Login>& extraLogins = {});
    // Writes the settings file (mode 0600) that `store` reads.
    void writeSettings(const SettingsOverride& values);
    void connect();  // asserts success

    sim::MessageStoreServer& server() { return sim_->server; }
    std::uint16_t port() const { return sim_->port; }

    testing_support::TempFolder folder_;
    std::filesystem::path settingsFile_;
    TestLog log;
    std::unique_ptr<gateway::MessageStore> store;

private:
    std::unique_ptr<testing_support::SimulatedStore> sim_;
};

}  // namespace e2e
