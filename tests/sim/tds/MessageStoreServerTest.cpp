// The library face: MessageStoreServer over the real engine, driven by the raw client.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TdsTestClient.h"
#include "sim/MessageStoreServer.h"

using tdstest::LoginFields;
using tdstest::TdsTestClient;

namespace {

// Token types as TDS puts them on the wire; all(type) picks the tokens of one type out of a reply.
// Tests below also write a few as plain numbers: 0xD1 is a row, 0xAC a return value and 0xFE the
// DONEPROC that ends a procedure call.
constexpr std::uint8_t kError = 0xAA, kEnvChange = 0xE3, kLoginAck = 0xAD;
// One complete statement that stores one document. It ends in a semicolon and a carriage return so
// copies can be joined into one batch, and each copy that commits adds one entry to
// store().calls(), which is what the tests count.
const std::string kNewDoc =
    "exec cliente_NewDoc 12,7,0,'N','N','Oi','123','API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : L','N';\r";

// The single login and the database list that every test here runs against. A plain logIn() must
// succeed with it, so the defaults of LoginFields have to agree with these values, and "nodb" must
// stay out of the list for the 4060 test to hold.
sim::Config config() {
    sim::Config c;
    c.logins = {{"sa", "Secr3t", "msgstore"}};
    c.databases = {"msgstore", "master"};
    return c;
}

// Sends one SQL batch (packet type 0x01) and waits for its reply. An empty result means the server
// closed without answering. A reply that carries errors still counts as a reply, so ASSERT_TRUE on
// the result shows only that an answer came.
std::optional<tdstest::Reply> batch(TdsTestClient& c, const std::string& sql) {
    c.send(0x01, tdstest::sqlBatchPayload(sql));
    return c.readReply();
}

}  // namespace

TEST(MessageStoreServer, WrongPasswordGivesLoginFailed18456) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    LoginFields f;
    // Differs from the configured password only in the case of its first letter, so the test also
    // pins that passwords are compared case-sensitively.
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
    // Runs outside a transaction, so it commits by itself and is the one call expected to outlive
    // the stop.
    ASSERT_TRUE(batch(c, kNewDoc));
    // The batch leaves its transaction open. Its reply is read before stop(), so both calls have
    // already run and there is real work to roll back.
    auto begun = batch(c, "begin transaction;\r" + kNewDoc + kNewDoc);
    ASSERT_TRUE(begun);
    auto changes = begun->all(kEnvChange);
    ASSERT_FALSE(changes.empty());
    // Environment change 8 reports a begun transaction; 9 reports a commit and 10 a rollback.
    EXPECT_EQ(changes[0].envType, 8);
    EXPECT_EQ(changes[0].text.size(), 8u);  // the transaction descriptor
    server.stop();
    EXPECT_TRUE(c.closedByServer());
    // Three calls ran, one committed: 1 + 0 from the open transaction. The store can still be read
    // after the server has stopped.
    EXPECT_EQ(server.store().calls().size(), 1u);
}

TEST(MessageStoreServer, EngineDropClosesTheSocketUnanswered) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    // Counts statements within the batch: the first call commits, the second meets the drop and
    // the third is not reached, so 1 of 3 is stored.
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
    // The explicit length is needed because building from a plain char pointer would end at the
    // first NUL. The 14 bytes are the 13 written characters plus the literal's own terminating
    // NUL, so the value has a NUL in the middle and another at its end.
    const std::string written = std::string("a\0b\x01\x1f\x7f\r\n\t''\xE9z", 14);
    auto reply = batch(c, "exec cliente_NewDoc 12,7,0,'N','N','" + written + "','123','L',8,'','L','N';\r");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->all(kError).empty());
    const auto calls = server.store().calls();
    ASSERT_EQ(calls.size(), 1u);
    // Two changes cancel out in length: the doubled quote becomes one (14 to 13) and the letter
    // 0xE9 becomes the UTF-8 pair C3 A9 (13 to 14). Both NULs are still there.
    EXPECT_EQ(calls[0].message, std::string("a\0b\x01\x1f\x7f\r\n\t'\xC3\xA9z", 14));
}

TEST(MessageStoreServer, UnknownDatabaseGives4060ThenLoginFailed) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    LoginFields f;
    // User and password keep their defaults and are right; only the database is wrong. That is why
    // the database error comes first and the general login failure second.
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
    // Unlike dropAtStatement, this lets the whole batch run and then closes the connection instead
    // of replying. The client sees the same silence as after a failed batch, yet the work is done.
    server.faults().dropAfterBatch(1);
    // The commit is part of the batch, so both calls are permanent before the connection goes.
    // Without it they would belong to a transaction still open at the drop.
    c.send(0x01, tdstest::sqlBatchPayload("begin transaction;\r" + kNewDoc + kNewDoc + "commit;\r"));
    EXPECT_FALSE(c.readReply());
    EXPECT_TRUE(c.closedByServer());
    EXPECT_EQ(server.store().calls().size(), 2u);
}

namespace {

// Appends the twelve arguments of cliente_NewDoc in the procedure's order: five by position, with
// empty names, then seven by name. The caller must have set the procedure name first, since the
// payload is built in wire order. It returns the payload it was given, not a copy, so p has to be
// a named object that outlives the call.
tdstest::RpcPayload& newDocValues(tdstest::RpcPayload& p, const std::u16string& message) {
    return p.intParam("", 12)
        .intParam("", 7)
        .intParam("", 0)
        .nvarcharParam("", u"N")
        .nvarcharParam("", u"N")
        .nvarcharParam("@mensagem", message, true)
        .varcharParam("@telefone", std::string("123"))
        .nvarcharParam("@origem", u"API LAYOUT ARQUIVO 2")
        .intParam("@tipo", 8)
        .nvarcharParam("@referencia", u"")
        .nvarcharParam("@descricao", u"API LAYOUT 2 : L")
        .nvarcharParam("@opcao3", u"N");
}

}  // namespace

TEST(MessageStoreServer, PreparedHandleComesBackAsReturnValueAndRunsAgain) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    const std::u16string statement = u"exec cliente_NewDoc 12,7,0,'N','N',@P1,'123','o',8,'','d','N'";
    tdstest::RpcPayload prepexec;
    // Procedure id 13 is sp_prepexec, which prepares a statement and runs it once in the same
    // request. Its first argument is the handle: a null four-byte integer sent with status 0x01,
    // by reference, so the server can fill it in. The parameter declaration, the statement and the
    // value for @P1 follow.
    prepexec.procId(13)
        .intParam("", std::nullopt, 4, 0x01)
        .nvarcharParam("", u"@P1 nvarchar(max)")
        .nvarcharParam("", statement)
        .nvarcharParam("", u"um", true);
    c.send(0x03, prepexec.bytes());
    auto first = c.readReply();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->all(kError).empty());
    const auto values = first->all(0xAC);
    ASSERT_EQ(values.size(), 1u);
    // The value is optional because a column can be null; a null handle would leave nothing to
    // parse on the next line.
    ASSERT_TRUE(values[0].row.at(0));
    const std::int64_t handle = std::stoll(*values[0].row[0]);
    // Status 0 on the last DONEPROC means that nothing more follows in this reply.
    ASSERT_EQ(first->tokens.back().type, 0xFE);
    EXPECT_EQ(first->tokens.back().status, 0);

    tdstest::RpcPayload execute;
    // Procedure id 12 is sp_execute: it takes the handle and a new value, with no statement text.
    // It goes over the same connection because a prepared handle belongs to its session.
    execute.procId(12).intParam("", handle).nvarcharParam("", u"dois");
    c.send(0x03, execute.bytes());
    auto second = c.readReply();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->all(kError).empty());
    // One call from the prepare-and-run and one from the second run. The message of the second
    // proves that the new value was bound and not the first one again.
    ASSERT_EQ(server.store().calls().size(), 2u);
    EXPECT_EQ(server.store().calls()[1].message, "dois");
}

TEST(MessageStoreServer, BatchedRpcsEachEndInTheirOwnDoneProc) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    tdstest::RpcPayload p;
    newDocValues(p.procName("cliente_NewDoc"), u"primeiro \u00e7");
    // The byte 0xFF separates two procedure calls inside one request message.
    p.raw({0xFF});
    // The schema prefix must lead to the same procedure. The quotes are not doubled here because a
    // parameter is a value and not SQL text, so they reach the store as written.
    newDocValues(p.procName("dbo.cliente_NewDoc"), u"segundo 'x'");
    c.send(0x03, p.bytes());
    auto r = c.readReply();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->all(kError).empty());
    std::vector<std::uint16_t> procEnds;
    for (const auto& t : r->tokens)
        if (t.type == 0xFE) procEnds.push_back(t.status);
    // DONE_MORE and DONE_RPCINBATCH on the first RPC's end, a final DONEPROC for the second
    EXPECT_EQ(procEnds, (std::vector<std::uint16_t>{0x0081, 0x0000}));
    ASSERT_EQ(server.store().calls().size(), 2u);
    EXPECT_EQ(server.store().calls()[0].message, "primeiro \xc3\xa7");
    EXPECT_EQ(server.store().calls()[1].message, "segundo 'x'");
}

TEST(MessageStoreServer, MalformedRpcClosesThatSessionOnly) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    const std::uint16_t port = server.start();
    // Each body promises more than it holds. The first announces a text chunk of 0x7FFFFFF0 bytes
    // and ends there, the second puts a length of 9 on a four-byte integer, and the third gives a
    // name of 0x30 = 48 characters but brings one.
    const std::vector<tdstest::Bytes> bodies = {
        tdstest::RpcPayload()
            .procId(10)
            .raw({0x00, 0x00, 0xE7, 0xFF, 0xFF, 9,    4,    0xD0, 0,    0,    0xFE,
                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F})
            .bytes(),
        tdstest::RpcPayload().procId(10).raw({0x00, 0x00, 0x26, 0x04, 0x09}).bytes(),
        tdstest::RpcPayload().raw({0x30, 0x00, 's', 0}).bytes(),
        // a good RPC before a bad one: the body is refused whole, nothing of it runs
        [] {
            // newDocValues takes a reference to a payload that can be changed, which a temporary
            // cannot bind to, hence the named object inside a lambda.
            tdstest::RpcPayload p;
            newDocValues(p.procName("cliente_NewDoc"), u"nunca");
            return p.raw({0xFF, 0x05, 0x00}).bytes();
        }(),
    };
    for (const auto& body : bodies) {
        // A new connection for each body, since the one before it has been closed by the server.
        TdsTestClient bad(port);
        ASSERT_TRUE(bad.logIn());
        bad.send(0x03, body);
        EXPECT_FALSE(bad.readReply());
        EXPECT_TRUE(bad.closedByServer());
    }
    TdsTestClient good(port);
    ASSERT_TRUE(good.logIn());
    EXPECT_TRUE(batch(good, kNewDoc));
    // Only the call from the good session is stored, which shows that the valid first half of the
    // last body was not run.
    EXPECT_EQ(server.store().calls().size(), 1u);
}

// A client that sends many requests before reading any reply still gets every one answered.
TEST(MessageStoreServer, PipelinedRequestsAreAllAnsweredInOrder) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    // All fifty requests are on their way before the first reply is read. Requests that arrive
    // while a batch is running must therefore wait their turn and not be lost or cut the running
    // one short.
    for (int i = 0; i < 50; ++i) c.send(0x01, tdstest::sqlBatchPayload(kNewDoc));
    for (int i = 0; i < 50; ++i) {
        auto reply = c.readReply();
        ASSERT_TRUE(reply) << i;
        EXPECT_TRUE(reply->all(kError).empty());
    }
    EXPECT_EQ(server.store().calls().size(), 50u);
}

namespace {

// A transaction-manager request: ALL_HEADERS with the transaction descriptor, then the request.
tdstest::Bytes tmPayload(std::uint16_t type, const tdstest::Bytes& body, const std::string& descriptor = {}) {
    // The 22 bytes of ALL_HEADERS are a four-byte total plus one header of 18: its length (4), its
    // type (2, where the value 2 means transaction descriptor), the descriptor (8) and the count
    // of outstanding requests (4). The numbers are little-endian.
    tdstest::Bytes p = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0};
    // The descriptor takes exactly eight bytes. A shorter one is filled up with zeros, so leaving
    // it out sends eight zeros, as a client with no open transaction does.
    for (std::size_t i = 0; i < 8; ++i)
        p.push_back(i < descriptor.size() ? static_cast<std::uint8_t>(descriptor[i]) : 0);
    p.insert(p.end(), {1, 0, 0, 0});
    p.push_back(static_cast<std::uint8_t>(type));
    p.push_back(static_cast<std::uint8_t>(type >> 8));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Sends a transaction-manager request (packet type 0x0E) and waits for its reply. Nothing is
// remembered between calls: the caller takes the descriptor from the ENVCHANGE of the last begin
// and passes it back.
std::optional<tdstest::Reply> transactionRequest(TdsTestClient& c, std::uint16_t type, const tdstest::Bytes& body,
                                                 const std::string& descriptor = {}) {
    c.send(0x0E, tmPayload(type, body, descriptor));
    return c.readReply();
}

// Gives the session's transaction count as text. A missing reply or row becomes "?", so the
// caller's comparison fails with a readable value. As it runs a batch of its own, a right answer
// also shows that the session still works.
std::string tranCount(TdsTestClient& c) {
    auto r = batch(c, "select @@TRANCOUNT");
    if (!r || r->all(0xD1).empty()) return "?";
    return r->all(0xD1)[0].row.at(0).value_or("NULL");
}

}  // namespace

// Begin, commit and roll back as drivers do them without T-SQL (pytds without autocommit,
// tedious's beginTransaction): the descriptor travels in the ENVCHANGE tokens.
TEST(MessageStoreServer, TransactionManagerRequestsBeginCommitAndRollBack) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());

    auto begun = transactionRequest(c, 5, {0x00, 0x00});  // isolation unchanged, no name
    ASSERT_TRUE(begun);
    EXPECT_TRUE(begun->all(kError).empty());
    ASSERT_EQ(begun->all(kEnvChange).size(), 1u);
    const auto begin = begun->all(kEnvChange)[0];
    EXPECT_EQ(begin.envType, 8);
    ASSERT_EQ(begin.text.size(), 8u);
    EXPECT_TRUE(begin.oldValue.empty());
    EXPECT_EQ(tranCount(c), "1");
    ASSERT_TRUE(batch(c, kNewDoc));

    // Commit, beginning the next transaction at once under SERIALIZABLE.
    auto committed = transactionRequest(c, 7, {0x00, 0x01, 0x04, 0x00}, begin.text);
    ASSERT_TRUE(committed);
    EXPECT_TRUE(committed->all(kError).empty());
    const auto changes = committed->all(kEnvChange);
    // The old transaction ends before the new one begins: type 9 carries the finished descriptor
    // as its old value, then type 8 brings a fresh one. The count therefore reads 1 again and not
    // 0.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].envType, 9);
    EXPECT_EQ(changes[0].oldValue, begin.text);
    EXPECT_EQ(changes[1].envType, 8);
    EXPECT_NE(changes[1].text, begin.text);
    EXPECT_EQ(server.store().calls().size(), 1u);
    EXPECT_EQ(tranCount(c), "1");

    ASSERT_TRUE(batch(c, kNewDoc));
    // Uses the descriptor from the second begin; the first ended with the commit.
    auto rolledBack = transactionRequest(c, 8, {0x00, 0x00}, changes[1].text);
    ASSERT_TRUE(rolledBack);
    ASSERT_EQ(rolledBack->all(kEnvChange).size(), 1u);
    EXPECT_EQ(rolledBack->all(kEnvChange)[0].envType, 10);
    EXPECT_EQ(rolledBack->all(kEnvChange)[0].oldValue, changes[1].text);
    EXPECT_EQ(tranCount(c), "0");
    // Still the committed call alone: the one made in the second transaction went with the
    // rollback.
    EXPECT_EQ(server.store().calls().size(), 1u);

    // With no transaction open, SQL Server's own error, and the session goes on.
    auto none = transactionRequest(c, 8, {0x00, 0x00});
    ASSERT_TRUE(none);
    ASSERT_EQ(none->all(kError).size(), 1u);
    EXPECT_EQ(none->all(kError)[0].number, 3903);
    EXPECT_TRUE(batch(c, "select 1"));

    // A named transaction: its name's length is counted in bytes, as drivers send it.
    auto named = transactionRequest(c, 5, {0x02, 0x04, 'u', 0, 'm', 0});
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->all(kError).empty());
    ASSERT_EQ(named->all(kEnvChange).size(), 1u);
    EXPECT_EQ(tranCount(c), "1");
    // The name comes with its length of 4 bytes for two characters, then a zero flag byte, which
    // asks for no new transaction after the commit. That is why the count goes to 0 here and
    // stayed at 1 above.
    auto namedEnd = transactionRequest(c, 7, {0x04, 'u', 0, 'm', 0, 0x00}, named->all(kEnvChange)[0].text);
    ASSERT_TRUE(namedEnd);
    EXPECT_TRUE(namedEnd->all(kError).empty());
    EXPECT_EQ(tranCount(c), "0");
}

// TM_SAVE_XACT, then TM_ROLLBACK_XACT with the save point's name: back to it, still open.
TEST(MessageStoreServer, TransactionManagerSavePoints) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    auto begun = transactionRequest(c, 5, {0x00, 0x00});
    ASSERT_TRUE(begun);
    const std::string descriptor = begun->all(kEnvChange).at(0).text;
    ASSERT_TRUE(batch(c, kNewDoc));
    // The closing bracket matters if the name is put into T-SQL in brackets, where it must be
    // doubled. The rollback below finds the save point only if both requests treat the name alike.
    auto saved = transactionRequest(c, 9, {0x04, 'p', 0, ']', 0}, descriptor);  // a name to quote
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->all(kError).empty());
    ASSERT_TRUE(batch(c, kNewDoc));
    auto back = transactionRequest(c, 8, {0x04, 'p', 0, ']', 0, 0x00}, descriptor);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->all(kError).empty());
    // Going back to a save point ends no transaction, so no environment change is announced and
    // the descriptor stays valid for the requests that follow.
    EXPECT_TRUE(back->all(kEnvChange).empty());
    EXPECT_EQ(tranCount(c), "1");
    auto unknown = transactionRequest(c, 8, {0x02, 'x', 0, 0x00}, descriptor);
    ASSERT_TRUE(unknown);
    ASSERT_EQ(unknown->all(kError).size(), 1u);
    EXPECT_EQ(unknown->all(kError)[0].number, 6401);
    // A save point needs a name. The request is well formed, so it is answered with an error and
    // both session and transaction carry on.
    auto nameless = transactionRequest(c, 9, {0x00}, descriptor);
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->all(kError).size(), 1u);
    ASSERT_TRUE(transactionRequest(c, 7, {0x00, 0x00}, descriptor));
    EXPECT_EQ(tranCount(c), "0");
    // The first call is committed. The second came after the save point and was undone by the
    // rollback to it.
    EXPECT_EQ(server.store().calls().size(), 1u);
}

TEST(MessageStoreServer, DistributedTransactionRequestsAreRefusedAsWithoutMsdtc) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    const std::pair<std::uint16_t, tdstest::Bytes> kinds[] = {
        {0, {0x00, 0x00}},              // TM_GET_DTC_ADDRESS
        {1, {0x04, 0x00, 1, 2, 3, 4}},  // TM_PROPAGATE_XACT with a token
        {6, {}},                        // TM_PROMOTE_XACT
    };
    for (const auto& [type, body] : kinds) {
        SCOPED_TRACE("request type " + std::to_string(type));
        // These are known requests that get an error as their answer. The count read on the same
        // connection afterwards shows that the session stays open, unlike with the malformed ones
        // in the next test.
        auto r = transactionRequest(c, type, body);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->all(kError).size(), 1u);
        EXPECT_EQ(r->all(kError)[0].number, 8501);
        EXPECT_EQ(r->all(kError)[0].text, "MSDTC on server 'MSGSTORE' is unavailable.");
        EXPECT_EQ(tranCount(c), "0");
    }
}

TEST(MessageStoreServer, MalformedTransactionManagerRequestsCloseTheSession) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    const std::uint16_t port = server.start();
    // The bodies break the layout itself. In the third, after the isolation byte, the name claims
    // 6 bytes and 2 follow; in the fourth it claims 1, which cannot be whole UTF-16 characters.
    // The last is a valid rollback, an empty name and zero flags, with one byte left over.
    const std::pair<std::uint16_t, tdstest::Bytes> bad[] = {
        {4, {}},                    // no such request
        {5, {0x09, 0x00}},          // isolation level 9
        {5, {0x00, 0x06, 'a', 0}},  // a name longer than the body
        {5, {0x00, 0x01, 'a'}},     // half a character
        {7, {0x00}},                // commit without its flags
        {8, {0x00, 0x00, 0x00}},    // a byte too many
    };
    for (const auto& [type, body] : bad) {
        SCOPED_TRACE("request type " + std::to_string(type));
        TdsTestClient c(port);
        ASSERT_TRUE(c.logIn());
        c.send(0x0E, tmPayload(type, body));
        EXPECT_FALSE(c.readReply());
    }
    TdsTestClient after(port);
    ASSERT_TRUE(after.logIn());
    EXPECT_EQ(tranCount(after), "0");
}

// A literal longer than nvarchar(4000) or varchar(8000) is (max) and comes back whole.
TEST(MessageStoreServer, LongLiteralsComeBackWhole) {
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    // The lengths stand on both sides of the limits: 4000 and 8000 still fit the sized types, 9000
    // and 8001 do not. The empty literal has length 0 and must come back as an empty text, not as
    // null.
    const struct {
        std::string literal;
        std::size_t length;
    } cases[] = {
        {"N'" + std::string(9000, 'n') + "'", 9000},
        {"N'" + std::string(4000, 'n') + "'", 4000},
        {"'" + std::string(8001, 'v') + "'", 8001},
        {"'" + std::string(8000, 'v') + "'", 8000},
        {"N''", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.length) + " characters");
        // The extra column is a check on framing: if the long value were sent with a wrong length,
        // the 1 after it would not be read back correctly.
        auto r = batch(c, "select " + k.literal + ", 1");
        ASSERT_TRUE(r);
        const auto rows = r->all(0xD1);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].row.size(), 2u);
        ASSERT_TRUE(rows[0].row[0]);
        EXPECT_EQ(rows[0].row[0]->size(), k.length);
        EXPECT_EQ(rows[0].row[1], std::optional<std::string>("1"));
    }
}

// A batch cancelled while a call waits for a lock: the statement before it keeps its reply,
// its DONE says more follows, and the acknowledgement ends the same message, as SQL Server
// frames it. Nothing of the cancelled call is stored.
TEST(MessageStoreServer, AttentionEndsTheCancelledReplyWithItsAcknowledgement) {
    constexpr std::uint8_t kDone = 0xFD, kRow = 0xD1;
    constexpr std::uint16_t kMore = 0x0001, kAttention = 0x0020;
    sim::MessageStoreServer server(config(), sim::ServerOptions{false});
    TdsTestClient c(server.start());
    ASSERT_TRUE(c.logIn());
    // Holding this lock makes the call wait, while the select before it needs no lock on that
    // table and finishes.
    auto lock = server.engine().lockNewDocTable();
    c.send(0x01, tdstest::sqlBatchPayload("select 1;\r" + kNewDoc));
    // The select's reply is held until the batch ends; give the call time to reach its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    c.send(0x06, {});
    auto reply = c.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->all(kRow).size(), 1u);
    const auto dones = reply->all(kDone);
    // One DONE for the select and one for the acknowledgement; the cancelled call gets none of its
    // own.
    ASSERT_EQ(dones.size(), 2u);
    EXPECT_TRUE(dones[0].status & kMore);
    EXPECT_EQ(dones[1].status, kAttention);
    EXPECT_EQ(reply->tokens.back().status, kAttention);
    // The lock must go before the next batch, which would otherwise wait for it too.
    lock.reset();
    ASSERT_TRUE(batch(c, kNewDoc));
    EXPECT_EQ(server.store().calls().size(), 1u);
}
