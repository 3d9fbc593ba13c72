// The server over real sockets, driven by a raw client, with a scripted SQL side.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakeBackend.h"
#include "ServerLog.h"
#include "TdsServer.h"
#include "TdsTestClient.h"
#include "sim/Faults.h"

using tdstest::Bytes;
using tdstest::LoginFields;
using tdstest::Reply;
using tdstest::TdsTestClient;

namespace {

// Token types, and below them the DONE status bit for an acknowledged attention. Tests compare the
// whole status with that bit, so no other bit may be set beside it.
constexpr std::uint8_t kDone = 0xFD, kError = 0xAA, kInfo = 0xAB, kLoginAck = 0xAD, kEnvChange = 0xE3, kRow = 0xD1;
constexpr std::uint16_t kDoneAttention = 0x0020;

// Gives each test its own server, scripted backend and fault switches. The batch text picks what
// the backend does: "rows N" returns N rows, "wait" blocks until cancelled, "throw" and "fail" end
// in errors. Session threads write backend.state, so tests read it under its mutex.
class ServerTest : public testing::Test {
protected:
    // Port 0 lets the system choose a free one, and start() returns the port actually in use.
    void SetUp() override { port = server.start("127.0.0.1", 0); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed login
    // is thus recorded as a failure, but the client is still handed back.
    std::unique_ptr<TdsTestClient> loggedIn(const LoginFields& f = {}) {
        auto c = std::make_unique<TdsTestClient>(port);
        auto reply = c->logIn(f);
        EXPECT_TRUE(reply && !reply->all(kLoginAck).empty());
        return c;
    }

    // The version must be the one the client logged in with. From 0x72000000 on, a batch starts
    // with ALL_HEADERS and row counts are wider, so it decides both how the request is built and
    // how the reply is parsed. A missing reply throws, which gtest reports as a failure of the
    // test.
    Reply batch(TdsTestClient& c, const std::string& sql, std::uint32_t version = 0x74000004) {
        c.send(0x01, tdstest::sqlBatchPayload(sql, version >= 0x72000000));
        auto r = c.readReply(version);
        if (!r) throw std::runtime_error("no reply to " + sql);
        return *r;
    }

    // The server keeps serving after whatever the test did to one session.
    void expectStillServing() {
        auto c = loggedIn();
        EXPECT_EQ(batch(*c, "rows 2").all(kRow).size(), 2u);
    }

    // Polls up to 500 times with 10 ms between tries, about five seconds. The condition is called
    // with the state's mutex held, so it must not lock it again; the sleep comes after the lock is
    // released, which lets the session threads change the state.
    bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(backend.state.mutex);
                if (condition()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    tdstest::FakeBackend backend;
    sim::Faults faults;
    sim::tds::ServerLog log{true};
    // Declared after the backend, the faults and the log because it works with all three. Members
    // are destroyed in reverse order, so the server goes first, while they still exist.
    sim::tds::TdsServer server{backend, &faults, log};
    std::uint16_t port = 0;
};

}  // namespace

TEST_F(ServerTest, LoginAnswersLikeSqlServer) {
    struct Case {
        std::uint32_t requested, answered;
        std::uint32_t packetSize;
        std::string negotiated;
    };
    // The packet sizes cover the whole negotiation: 0 asks for the default of 4096, 100 is raised
    // to 512, 100000 is lowered to 32767, and sizes in between are kept. Version 0x71000000 is the
    // only one answered with another, 0x71000001.
    const std::vector<Case> cases = {
        {0x71000001, 0x71000001, 4096, "4096"}, {0x71000000, 0x71000001, 512, "512"},
        {0x72090002, 0x72090002, 0, "4096"},    {0x730A0003, 0x730A0003, 8192, "8192"},
        {0x730B0003, 0x730B0003, 100, "512"},   {0x74000004, 0x74000004, 100000, "32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.requested);
        TdsTestClient client(port);
        LoginFields f;
        f.tdsVersion = c.requested;
        f.packetSize = c.packetSize;
        auto reply = client.logIn(f);
        ASSERT_TRUE(reply);
        std::vector<std::uint8_t> order;
        for (const auto& t : reply->tokens) order.push_back(t.type);
        // The order itself is pinned, and the checks by index below depend on it.
        EXPECT_EQ(order, (std::vector<std::uint8_t>{kEnvChange, kInfo, kEnvChange, kEnvChange, kInfo, kLoginAck,
                                                    kEnvChange, kDone}));
        const auto& t = reply->tokens;
        EXPECT_EQ(t[0].envType, 1);
        EXPECT_EQ(t[0].text, "msgstore");
        EXPECT_EQ(t[1].number, 5701);
        EXPECT_EQ(t[1].text, "Changed database context to 'msgstore'.");
        EXPECT_EQ(t[2].envType, 7);
        // Type 7 is the collation. The explicit length of 5 keeps the zero bytes, which would
        // otherwise end the string.
        EXPECT_EQ(t[2].text, std::string("\x09\x04\xD0\x00\x00", 5));
        EXPECT_EQ(t[3].text, "us_english");
        EXPECT_EQ(t[4].number, 5703);
        EXPECT_EQ(t[5].tdsVersion, c.answered);
        EXPECT_EQ(t[5].text, "Microsoft SQL Server");
        EXPECT_EQ(t[6].envType, 4);
        EXPECT_EQ(t[6].text, c.negotiated);
        EXPECT_EQ(t[7].status, 0);
        // SQL Server keeps session ids up to 50 for itself, so a client's id starts at 51.
        EXPECT_GE(reply->packets.front().spid, 51);
    }
}

TEST_F(ServerTest, LoginFailuresAnswerTheErrorAndClose) {
    struct Case {
        std::string user, password, database;
        std::int32_t number;
        std::uint8_t severity;
        std::string text;
    };
    // The first three leave the database empty and fail on user or password; only the last, with
    // correct credentials, gets as far as the database error. The wrong user and the wrong
    // password give the same number and wording, so a client cannot tell which was at fault.
    const std::vector<Case> cases = {
        {"sa", "wrong", "", 18456, 14, "Login failed for user 'sa'."},
        {"nobody", "Secr3t", "", 18456, 14, "Login failed for user 'nobody'."},
        {"sa", "secr3t", "", 18456, 14, "Login failed for user 'sa'."},
        {"sa", "Secr3t", "other", 4060, 11, "Cannot open database \"other\" requested by the login. The login failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + "/" + c.password + "/" + c.database);
        TdsTestClient client(port);
        LoginFields f;
        f.user = c.user;
        f.password = c.password;
        f.database = c.database;
        auto reply = client.logIn(f);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->tokens.size(), 2u);
        EXPECT_EQ(reply->tokens[0].type, kError);
        EXPECT_EQ(reply->tokens[0].number, c.number);
        EXPECT_EQ(reply->tokens[0].severity, c.severity);
        EXPECT_EQ(reply->tokens[0].text, c.text);
        // The DONE that closes the reply has the error bit and nothing else: no row count and no
        // sign of more to come.
        EXPECT_EQ(reply->tokens[1].status, 0x0002);
        EXPECT_TRUE(client.closedByServer());
    }
    std::lock_guard lock(backend.state.mutex);
    // A refused login opens no backend session. The counter is a running total that does not go
    // down when a session closes, so 0 means that none was opened at any time.
    EXPECT_EQ(backend.state.sessionsOpen, 0);
}

TEST_F(ServerTest, ReplyIsSplitAtTheNegotiatedPacketSize) {
    for (std::uint32_t size : {512u, 1000u, 4096u}) {
        SCOPED_TRACE(size);
        LoginFields f;
        f.packetSize = size;
        auto c = loggedIn(f);
        Reply r = batch(*c, "rows 300");
        // More than two packets are needed so that there is a middle one, neither first nor last.
        ASSERT_GT(r.packets.size(), 2u);
        for (std::size_t i = 0; i < r.packets.size(); ++i) {
            const auto& p = r.packets[i];
            bool last = i + 1 == r.packets.size();
            EXPECT_EQ(p.type, 0x04);
            // Status 0x01 marks the end of the message and may stand on the last packet only. A
            // client would stop reading at an earlier one.
            EXPECT_EQ(p.status, last ? 0x01 : 0x00);
            if (!last) {
                // Every packet but the last is filled to the negotiated size, header included; the
                // last may be shorter.
                EXPECT_EQ(p.wireLength, size);
            }
            EXPECT_LE(p.wireLength, size);
        }
        auto rows = r.all(kRow);
        ASSERT_EQ(rows.size(), 300u);
        // Rows count from 0, so 299 is the last of 300. Nulls, plain text and accented letters are
        // all checked because a packet border can fall inside any value.
        EXPECT_EQ(rows[299].row[0], std::nullopt);
        EXPECT_EQ(rows[298].row[1], "row 298");
        EXPECT_EQ(rows[298].row[2], std::string("a\xe7\xe3o \x80 ?"));
        EXPECT_EQ(r.tokens.back().rowCount, 300u);
    }
}

TEST_F(ServerTest, RequestOverSeveralPacketsIsReassembled) {
    auto c = loggedIn();
    std::string sql;
    for (int i = 0; i < 100; ++i)
        sql += "exec cliente_NewDoc 12,7,0,'N','N','Oi " + std::to_string(i) +
               "','123','API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : L','N';\r";
    // Each statement is about 100 characters, sent as two bytes each, so the batch comes to some
    // 20 KB, or about 40 packets of 512 bytes.
    c->send(0x01, tdstest::sqlBatchPayload(sql), 512);
    ASSERT_TRUE(c->readReply());
    std::lock_guard lock(backend.state.mutex);
    // One entry holding the full text: the server must wait for the packet marked as last before
    // it hands anything on.
    ASSERT_EQ(backend.state.batches.size(), 1u);
    EXPECT_EQ(backend.state.batches[0], sql);
}

TEST_F(ServerTest, MalformedOrTruncatedRequestClosesOnlyThatSession) {
    struct Case {
        const char* name;
        std::function<void(TdsTestClient&)> send;
        bool afterLogin;
    };
    const std::vector<Case> cases = {
        {"packet cut short",
         [](TdsTestClient& c) {
             // The header announces 0x0064 = 100 bytes, but only 10 are sent. Closing the write
             // side tells the server that the rest will not come; with it open, waiting for more
             // would be correct.
             c.sendRaw({0x01, 0x01, 0x00, 0x64, 0, 0, 1, 0, 'a', 0});
             c.closeWrite();
         },
         true},
        {"header cut short",
         [](TdsTestClient& c) {
             c.sendRaw({0x01, 0x01, 0x00});
             c.closeWrite();
         },
         true},
        {"length below the header",
         [](TdsTestClient& c) {
             // Gives a length of 4, less than the 8 bytes of the header itself. The write side
             // stays open here, so the server has to refuse on the header alone.
             c.sendRaw({0x01, 0x01, 0x00, 0x04, 0, 0, 1, 0});
         },
         true},
        {"garbage LOGIN7",
         [](TdsTestClient& c) {
             c.send(0x10, {1, 2, 3, 4, 5});
         },
         false},
        {"SQL batch without ALL_HEADERS",
         [](TdsTestClient& c) { c.send(0x01, tdstest::sqlBatchPayload("select 1", false)); }, true},
        {"SQL text of odd length",
         [](TdsTestClient& c) {
             auto p = tdstest::sqlBatchPayload("x");
             // One extra byte leaves half a UTF-16 character at the end of the text.
             p.push_back(0);
             c.send(0x01, p);
         },
         true},
        {"request type not served",
         [](TdsTestClient& c) {
             c.send(0x07, {0, 0, 0, 0});
         },
         true},
        {"message stopped half-way",
         [](TdsTestClient& c) {
             // The packet is whole, 0x0A = 10 bytes, but its status is 0, so the message should go
             // on. The end of input comes instead.
             c.sendRaw({0x01, 0x00, 0x00, 0x0A, 0, 0, 1, 0, 'a', 0});
             c.closeWrite();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The LOGIN7 case needs a connection that has not logged in; the others start from a
        // working session.
        std::unique_ptr<TdsTestClient> client = c.afterLogin ? loggedIn() : std::make_unique<TdsTestClient>(port);
        c.send(*client);
        EXPECT_TRUE(client->closedByServer());
        expectStillServing();
    }
    // Sessions are closed on the server's own threads, possibly a little after the client sees its
    // socket close, hence the polling. Equal counters mean that each opened session was also
    // ended.
    EXPECT_TRUE(waitFor([&] { return backend.state.sessionsClosed == backend.state.sessionsOpen; }));
}

TEST_F(ServerTest, AttentionIsAcknowledgedWithDoneAttn) {
    auto c = loggedIn();
    // While a batch runs: the session is cancelled, and its reply ends, in the same message,
    // with the acknowledgement; every DONE before it says more follows.
    c->send(0x01, tdstest::sqlBatchPayload("wait"));
    // The attention must find the batch already running; sent too early, it would test another
    // case.
    ASSERT_TRUE(waitFor([&] { return backend.state.waiting; }));
    c->send(0x06, {});
    auto first = c->readReply();
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->tokens.empty());
    EXPECT_EQ(first->tokens.back().type, kDone);
    EXPECT_EQ(first->tokens.back().status, kDoneAttention);
    for (std::size_t i = 0; i + 1 < first->tokens.size(); ++i) {
        if (first->tokens[i].type == kDone) {
            EXPECT_TRUE(first->tokens[i].status & 0x0001) << "DONE_MORE at " << i;
        }
    }
    {
        std::lock_guard lock(backend.state.mutex);
        EXPECT_EQ(backend.state.cancels, 1);
    }
    // While idle: just the acknowledgement.
    c->send(0x06, {});
    auto idle = c->readReply();
    ASSERT_TRUE(idle);
    // With nothing to cancel, the reply is the acknowledgement alone.
    ASSERT_EQ(idle->tokens.size(), 1u);
    EXPECT_EQ(idle->tokens[0].type, kDone);
    EXPECT_EQ(idle->tokens[0].status, kDoneAttention);
    // The session goes on.
    EXPECT_EQ(batch(*c, "rows 1").all(kRow).size(), 1u);
}

TEST_F(ServerTest, ClientThatRequiresEncryptionIsRefusedAfterThePreLoginReply) {
    // In the PRELOGIN encryption option, 1 means on and 3 means required. The server still answers
    // before closing, so the client can learn from the reply what is supported.
    for (std::uint8_t encryption : {0x01, 0x03}) {
        TdsTestClient c(port);
        c.send(0x12, tdstest::preLoginPayload(encryption));
        auto reply = c.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->packets[0].type, 0x04);
        EXPECT_TRUE(c.closedByServer());
    }
    expectStillServing();
}

TEST_F(ServerTest, RpcReachesTheSessionAndEngineFailuresAnswerErrors) {
    auto c = loggedIn();
    // The same ALL_HEADERS block that SQL batches carry: 22 bytes in total, a zero transaction
    // descriptor and one outstanding request.
    Bytes rpc = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    Bytes name = tdstest::utf16("sp_who");
    // The name's length is a 16-bit count of characters, not bytes: 6 for sp_who, though its text
    // takes 12. The two zero bytes after the name are the option flags, and the message ends
    // there, without parameters.
    rpc.push_back(6);
    rpc.push_back(0);
    rpc.insert(rpc.end(), name.begin(), name.end());
    rpc.insert(rpc.end(), {0, 0});
    c->send(0x03, rpc);
    auto r = c->readReply();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->all(kError).empty());
    ASSERT_FALSE(r->tokens.empty());
    EXPECT_EQ(r->tokens.back().type, 0xFE);  // DONEPROC ends an RPC's reply
    {
        std::lock_guard lock(backend.state.mutex);
        ASSERT_EQ(backend.state.rpcs.size(), 1u);
        EXPECT_EQ(backend.state.rpcs[0].procName, "sp_who");
        EXPECT_TRUE(backend.state.rpcs[0].parameters.empty());
    }

    // An exception from the backend must become an ordinary error reply and not end the session.
    // The status is masked because only the error bit matters here. The last batch of the test
    // shows that the session outlives both kinds of failure.
    Reply thrown = batch(*c, "throw");
    ASSERT_EQ(thrown.all(kError).size(), 1u);
    EXPECT_EQ(thrown.tokens.back().status & 0x0002, 0x0002);
    Reply failed = batch(*c, "fail");
    ASSERT_EQ(failed.all(kError).size(), 1u);
    EXPECT_EQ(failed.all(kError)[0].number, 208);
    EXPECT_EQ(batch(*c, "rows 1").all(kRow).size(), 1u);
}

TEST_F(ServerTest, Tds71UsesNarrowCountsAndNoAllHeaders) {
    LoginFields f;
    f.tdsVersion = 0x71000001;
    auto c = loggedIn(f);
    Reply r = batch(*c, "rows 12", 0x71000001);  // parsing with 4-byte counts fails on 8-byte ones
    EXPECT_EQ(r.all(kRow).size(), 12u);
    EXPECT_EQ(r.tokens.back().rowCount, 12u);
    std::lock_guard lock(backend.state.mutex);
    // The text arrives whole, though no ALL_HEADERS came before it. A server that expected them at
    // this version would have taken the first bytes of the text for a length.
    EXPECT_EQ(backend.state.batches.back(), "rows 12");
}

TEST_F(ServerTest, FaultsOnTheProtocolSide) {
    {
        SCOPED_TRACE("refused connections are closed at once");
        // The server reads this object for as long as it runs, so each block switches its own
        // fault off again before the next one begins.
        faults.refuseConnections(true);
        TdsTestClient c(port);
        EXPECT_TRUE(c.closedByServer());
        faults.refuseConnections(false);
    }
    {
        SCOPED_TRACE("a stalled login gets no answer, and the client can leave");
        faults.stallLogins(true);
        TdsTestClient c(port);
        c.send(0x12, tdstest::preLoginPayload(0));
        ASSERT_TRUE(c.readReply());
        c.send(0x10, tdstest::login7Payload({}));
        // Silence shows up as an exception after the short wait, whereas a closed connection gives
        // an empty reply. The throw therefore tells a stalled login from a refused one.
        EXPECT_THROW(c.readReply(0x74000004, 300), std::runtime_error);
        faults.stallLogins(false);
    }
    {
        SCOPED_TRACE("the second request is read, then the connection drops");
        auto c = loggedIn();
        // Set after the login, so the count covers the two batches: the first is answered and the
        // second gets a closed connection.
        faults.dropBeforeReply(2);
        EXPECT_EQ(batch(*c, "rows 1").all(kRow).size(), 1u);
        c->send(0x01, tdstest::sqlBatchPayload("rows 1"));
        EXPECT_FALSE(c->readReply());
        faults.clear();
    }
    {
        SCOPED_TRACE("an attention cuts a delayed reply short");
        // Far longer than the test should take, so it passes quickly only if the attention
        // interrupts the delay. The single token shows that the held-back rows are dropped and
        // only the acknowledgement is sent.
        faults.delayReplies(std::chrono::seconds(30));
        auto c = loggedIn();
        c->send(0x01, tdstest::sqlBatchPayload("rows 1"));
        c->send(0x06, {});
        auto r = c->readReply();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->tokens.size(), 1u);
        EXPECT_EQ(r->tokens[0].status, kDoneAttention);
        faults.clear();
    }
    expectStillServing();
}

TEST_F(ServerTest, StopEndsEverySessionEvenOneWaitingOnALock) {
    auto idle = loggedIn();
    auto busy = loggedIn();
    busy->send(0x01, tdstest::sqlBatchPayload("wait"));
    // By now one session is idle and one blocked in the backend; the stalled login below adds a
    // third state. stop() has to wake a thread in each of them, or it would not return.
    ASSERT_TRUE(waitFor([&] { return backend.state.waiting; }));
    faults.stallLogins(true);
    TdsTestClient stalled(port);
    stalled.send(0x12, tdstest::preLoginPayload(0));
    ASSERT_TRUE(stalled.readReply());
    stalled.send(0x10, tdstest::login7Payload({}));

    server.stop();
    EXPECT_TRUE(idle->closedByServer());
    EXPECT_TRUE(stalled.closedByServer());
    std::lock_guard lock(backend.state.mutex);
    EXPECT_EQ(backend.state.sessionsClosed, backend.state.sessionsOpen);
    // Three clients connected but only two sessions were opened, since the stalled login did not
    // get as far as the backend. Both had been closed by the time stop() returned, so no polling
    // is needed.
    EXPECT_EQ(backend.state.sessionsOpen, 2);
}
