// The library face: MessageStoreServer over the real engine, driven by the raw client.
#include <gtest/gtest.h>

#include "TdsTestClient.h"
#include "sim/MessageStoreServer.h"

using tdstest::LoginFields;
using tdstest::TdsTestClient;

namespace {

constexpr std::uint8_t kError = 0xAA, kEnvChange = 0xE3, kLoginAck = 0xAD;
const std::string kNewDoc =
    "exec cliente_NewDoc 12,7,0,'N','N','Oi','123','API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : L','N';\r";

sim::Config config() {
    sim::Config c;
    c.logins = {{"sa", "Secr3t", "msgstore"}};
    c.databases = {"msgstore", "master"};
    return c;
}

std::optional<tdstest::Reply> batch(TdsTestClient& c, const std::string& sql) {
    c.send(0x01, tdstest::sqlBatchPayload(sql));
    return c.readReply();
}

}  // namespace

TEST(MessageStoreServer, WrongPasswordGivesLoginFailed18456) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    LoginFields f;
    f.password = "secr3t";
    auto reply = c.logIn(f);
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->all(kError).empty());
    EXPECT_EQ(reply->all(kError)[0].number, 18456);
    EXPECT_EQ(reply->all(kError)[0].severity, 14);
    EXPECT_EQ(reply->all(kError)[0].text, "Login failed for user 'sa'.");
    EXPECT_TRUE(reply->all(kLoginAck).empty());
    EXPECT_TRUE(c.closedByServer());
}

TEST(MessageStoreServer, StopRollsBackOpenTransactions) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    ASSERT_TRUE(batch(c, kNewDoc));
    auto begun = batch(c, "begin transaction;\r" + kNewDoc + kNewDoc);
    ASSERT_TRUE(begun);
    auto changes = begun->all(kEnvChange);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].envType, 8);
    EXPECT_EQ(changes[0].text.size(), 8u);  // the transaction descriptor
    server.stop();
    EXPECT_TRUE(c.closedByServer());
    EXPECT_EQ(server.store().calls().size(), 1u);
}

TEST(MessageStoreServer, EngineDropClosesTheSocketUnanswered) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    server.faults().dropAtStatement(2);
    c.send(0x01, tdstest::sqlBatchPayload(kNewDoc + kNewDoc + kNewDoc));
    EXPECT_FALSE(c.readReply());
    EXPECT_EQ(server.store().calls().size(), 1u);
}

// Every byte of a literal crosses the wire and reaches the store: NUL, controls and a Windows-1252 letter.
TEST(MessageStoreServer, LiteralBytesReachTheStoreUnchanged) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    const std::string written = std::string("a\0b\x01\x1f\x7f\r\n\t''\xE9z", 14);
    auto reply = batch(c, "exec cliente_NewDoc 12,7,0,'N','N','" + written + "','123','L',8,'','L','N';\r");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->all(kError).empty());
    const auto calls = server.store().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, std::string("a\0b\x01\x1f\x7f\r\n\t'\xC3\xA9z", 14));
}

TEST(MessageStoreServer, UnknownDatabaseGives4060ThenLoginFailed) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    LoginFields f;
    f.database = "nodb";
    auto reply = c.logIn(f);
    ASSERT_TRUE(reply);
    const auto errors = reply->all(kError);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].number, 4060);
    EXPECT_EQ(errors[0].text, "Cannot open database \"nodb\" requested by the login. The login failed.");
    EXPECT_EQ(errors[1].number, 18456);
    EXPECT_EQ(errors[1].text, "Login failed for user 'sa'.");
    EXPECT_TRUE(reply->all(kLoginAck).empty());
    EXPECT_TRUE(c.closedByServer());
}

TEST(MessageStoreServer, DropAfterBatchCommitsAndSendsNothing) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    server.faults().dropAfterBatch(1);
    c.send(0x01, tdstest::sqlBatchPayload("begin transaction;\r" + kNewDoc + kNewDoc + "commit;\r"));
    EXPECT_FALSE(c.readReply());
    EXPECT_TRUE(c.closedByServer());
    EXPECT_EQ(server.store().calls().size(), 2u);
}
