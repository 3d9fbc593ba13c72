/*
 * Gives the gateway tests a simulated server, a settings file that points at it and a store that
 * reads that file. SetUp builds them in that order, and a test then adds its users and calls
 * connect(). Every line a TestLog receives also goes into one list for the whole run, which is
 * searched for passwords after the last test.
 */
#include "GatewaySim.h"

namespace e2e {

std::vector<std::string>& secrets() {
    static std::vector<std::string> all = {kSqlPassword, kWrongSqlPassword};
    return all;
}

std::vector<std::string>& suiteLog() {
    static std::vector<std::string> lines;
    return lines;
}

void TestLog::logLine(common::Cp1252View message) {
    lines.emplace_back(message.bytes());
    suiteLog().push_back(lines.back());
}

void GatewaySim::SetUp() {
    std::filesystem::create_directories(folder_.path() / "remessa");
    settingsFile_ = folder_.path() / "remessa" / "remessa.conf";
    startServer();
    writeSettings({});
    store = std::make_unique<gateway::MessageStore>(settingsFile_);
}

void GatewaySim::TearDown() {
    // The store goes first, while the server it may be connected to still exists.
    store.reset();
    sim_.reset();
}

void GatewaySim::startServer(bool caseSensitive, const std::vector<sim::Login>& extraLogins) {
    // Ends the session before its server is destroyed.
    if (store) store->DisconnectMessageStore();
    sim_.reset();
    testing_support::SimulatedStore::Options options;
    options.loginPassword = kSqlPassword;
    options.database = kDatabase;
    options.otherDatabases = {"master"};
    options.otherLogins = extraLogins;
    options.caseSensitive = caseSensitive;
    options.apiUser = false;  // each test adds the API users it needs
    sim_ = std::make_unique<testing_support::SimulatedStore>(options);
    // The file must point at the new server. On the first call there is no store yet, and SetUp
    // writes the settings itself.
    if (store) writeSettings({});
}

void GatewaySim::writeSettings(const SettingsOverride& values) {
    sim_->writeSettings(settingsFile_, {values.server, values.database, values.username, values.password,
                                        static_cast<std::uint16_t>(values.port)});
}

void GatewaySim::connect() {
    ASSERT_TRUE(store->ConnectMessageStore(log)) << (log.lines.empty() ? "" : log.lines.back());
}

// The last word of the suite: no secret in any line that any test logged.
class SecretsNeverLogged : public ::testing::Environment {
public:
    void TearDown() override {
        for (const auto& line : suiteLog())
            for (const auto& secret : secrets()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
};

}  // namespace e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(std::make_unique<e2e::SecretsNeverLogged>().release());  // gtest owns it
    return RUN_ALL_TESTS();
}
