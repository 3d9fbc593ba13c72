#include "GatewaySim.h"

#include <sys/stat.h>

#include <fstream>

namespace e2e {

std::vector<std::string>& secrets() {
    static std::vector<std::string> all = {kSqlPassword, kWrongSqlPassword};
    return all;
}

std::vector<std::string>& suiteLog() {
    static std::vector<std::string> lines;
    return lines;
}

void TestLog::logLine(const std::string& message) {
    lines.push_back(message);
    suiteLog().push_back(message);
}

void GatewaySim::SetUp() {
    std::filesystem::create_directories(folder_.path() / "remessa");
    settingsFile_ = folder_.path() / "remessa" / "remessa.conf";
    startServer();
    writeSettings({});
    store = std::make_unique<gateway::MessageStore>(settingsFile_);
}

void GatewaySim::TearDown() {
    store.reset();
    server_.reset();
}

void GatewaySim::startServer(bool caseSensitive, const std::vector<sim::Login>& extraLogins) {
    if (store) store->DisconnectMessageStore();
    server_.reset();
    sim::Config config;
    config.logins = {{kSqlUser, kSqlPassword, kDatabase}};
    config.logins.insert(config.logins.end(), extraLogins.begin(), extraLogins.end());
    config.databases = {"master", kDatabase};
    config.caseSensitive = caseSensitive;
    server_ = std::make_unique<sim::MessageStoreServer>(config);
    port_ = server_->start("127.0.0.1", 0);
    if (store) writeSettings({});
}

void GatewaySim::writeSettings(const SettingsOverride& values) {
    {
        std::ofstream out(settingsFile_, std::ios::binary | std::ios::trunc);
        out << "db.Server=" << values.server << "\n"
            << "db.Database=" << values.database << "\n"
            << "db.Username=" << values.username << "\n"
            << "db.Password=" << values.password << "\n"
            << "db.Port=" << (values.port == 0 ? port_ : values.port) << "\n";
    }
    ASSERT_EQ(::chmod(settingsFile_.c_str(), 0600), 0);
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
