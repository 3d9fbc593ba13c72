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
