// Opening and closing the session, and what the session is like once open.
#include <chrono>

#include "DesignTexts.h"
#include "GatewaySim.h"
#include "gateway/Literals.h"

namespace e2e {
namespace {

const std::string kSuccess = design_texts::kConnected;
const std::string kFailure = "ERRO: banco nao conectou em 127.0.0.1";

using Connection = GatewaySim;

std::int64_t probe(gateway::MessageStore& store, const std::string& variable) {
    return store.open("SELECT " + variable).integerAt(0);
}

TEST_F(Connection, OpensWithTheProfileAndLogsTheServerSetting) {
    connect();
    EXPECT_TRUE(store->isConnected());
    EXPECT_EQ(log.lines, std::vector<std::string>{kSuccess});
    EXPECT_EQ(probe(*store, "@@LOCK_TIMEOUT"), 2000);
    EXPECT_EQ(probe(*store, "@@TRANCOUNT"), 0);

    // Auto-commit: a call is in the store as soon as it has run, with no COMMIT.
    store->execute(gateway::NewDocStatement(12, 7, "0", "Oi", "123", "L"));
    ASSERT_EQ(server().store().calls().size(), 1u);
    EXPECT_EQ(probe(*store, "@@TRANCOUNT"), 0);
}

TEST_F(Connection, ConnectOnAnOpenConnectionKeepsTheSession) {
    connect();
    const auto spid = probe(*store, "@@SPID");
    connect();
    EXPECT_EQ(log.lines, (std::vector<std::string>{kSuccess, kSuccess}));
    EXPECT_EQ(probe(*store, "@@SPID"), spid);
}

TEST_F(Connection, DisconnectEndsTheSessionAndReconnectOpensANewOne) {
    connect();
    const auto spid = probe(*store, "@@SPID");
    store->DisconnectMessageStore();
    EXPECT_FALSE(store->isConnected());
    store->DisconnectMessageStore();  // closed: nothing happens
    EXPECT_THROW(store->open("SELECT @@SPID"), gateway::DatabaseError);
    connect();
    EXPECT_NE(probe(*store, "@@SPID"), spid);  // no pooled session came back
}

TEST_F(Connection, FailuresLogTheirLineAndTheReasonAndLeaveTheConnectionClosed) {
    // A port on which nothing listens: one the system just handed out, then closed.
    std::uint16_t closedPort = 0;
    {
        sim::Config config;
        sim::MessageStoreServer other(config);
        closedPort = other.start("127.0.0.1", 0);
    }
    const struct {
        const char* what;
        SettingsOverride settings;
        std::string motivo;  // the driver's reason, on the line after the design's own
    } cases[] = {
        {"wrong SQL password",
         {.password = kWrongSqlPassword},
         "Motivo : Login failed for user 'remessa'. / Unable to connect to data source"},
        {"unknown login",
         {.username = "ninguem"},
         "Motivo : Login failed for user 'ninguem'. / Unable to connect to data source"},
        {"database missing",
         {.database = "nao_existe"},
         "Motivo : Login failed for user 'remessa'. / Cannot open database \"nao_existe\" requested by the login. "
         "The login failed. / Unable to connect to data source"},
        {"nothing listening",
         {.port = closedPort},
         "Motivo : Unable to connect: Adaptive Server is unavailable or does not exist / Unable to connect to data "
         "source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.settings);
        TestLog attempt;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(store->ConnectMessageStore(attempt));
        // Refused at once, not after the login time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(attempt.lines, (std::vector<std::string>{kFailure, c.motivo}));
        EXPECT_FALSE(store->isConnected());
    }
    // Once the settings are right again, the next try connects.
    writeSettings({});
    connect();
}

TEST_F(Connection, ServerSettingIsLoggedExactlyAsConfigured) {
    writeSettings({.server = "localhost", .port = 1});
    TestLog attempt;
    EXPECT_FALSE(store->ConnectMessageStore(attempt));
    ASSERT_EQ(attempt.lines.size(), 2u);
    EXPECT_EQ(attempt.lines[0], "ERRO: banco nao conectou em localhost");
    EXPECT_TRUE(attempt.lines[1].starts_with("Motivo : ")) << attempt.lines[1];
}

// The connection string's quoting: passwords made of ODBC's own delimiters log in.
TEST_F(Connection, PasswordsWithDelimitersLogIn) {
    const std::vector<sim::Login> logins = {
        {"braces", "}{}}{", kDatabase}, {"injector", "x}DRIVER={Nope", kDatabase},   {"tail", "a}b;c", kDatabase},
        {"semis", ";;==;", kDatabase},  {"blanks", "  lead and trail  ", kDatabase},
    };
    for (const auto& login : logins) secrets().push_back(login.password);
    startServer(false, logins);
    for (const auto& login : logins) {
        SCOPED_TRACE(login.name);
        const std::string password = login.password.front() == ' ' ? "\"" + login.password + "\"" : login.password;
        writeSettings({.username = login.name, .password = password});
        connect();
        store->DisconnectMessageStore();
    }
}

// FreeTDS cannot be handed a password holding "};" unambiguously: refused by name.
TEST_F(Connection, PasswordTheDriverCannotTakeIsRefusedByName) {
    const std::string password = "x};y";
    secrets().push_back(password);
    writeSettings({.password = password});
    EXPECT_FALSE(store->ConnectMessageStore(log));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("db.Password"), std::string::npos) << log.lines[0];
    EXPECT_EQ(log.lines[1], kFailure);
}

TEST_F(Connection, ExecuteIgnoresRowsAndTheComponentGoesOn) {
    connect();
    store->execute("SELECT @@SPID;\rSELECT @@TRANCOUNT");
    EXPECT_EQ(probe(*store, "@@TRANCOUNT"), 0);
    EXPECT_TRUE(store->open("select * from vexa_usuario where celular = 'nobody'").eof());
}

}  // namespace
}  // namespace e2e
