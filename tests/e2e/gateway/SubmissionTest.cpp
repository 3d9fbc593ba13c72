// One round trip of a submission: what became of it, read once, and all-or-nothing.
#include <map>

#include "GatewaySim.h"
#include "gateway/Literals.h"
#include "gateway/Submission.h"

namespace e2e {
namespace {

using gateway::RoundTrip;
using Submission = GatewaySim;

std::string phoneOf(int n) {
    return "5511" + std::to_string(900000000 + n);
}

// Statements for the phones first..last, one message each.
std::string messages(int first, int last) {
    std::string statements;
    for (int n = first; n <= last; ++n)
        statements += gateway::NewDocStatement(12, 7, "0", "Mensagem " + std::to_string(n), phoneOf(n), "L");
    return statements;
}

std::map<std::string, int> phoneCounts(sim::MessageStoreServer& server) {
    std::map<std::string, int> counts;
    for (const auto& call : server.store().calls()) ++counts[call.phone];
    return counts;
}

sim::ServerMessage injected(std::int32_t number, const std::string& text) {
    sim::ServerMessage m;
    m.number = number;
    m.severity = 16;
    m.state = 3;
    m.text = text;
    return m;
}

std::int64_t tranCount(gateway::MessageStore& store) {
    return store.open("SELECT @@TRANCOUNT").integerAt(0);
}

TEST_F(Submission, AStoredSubmissionSendsEveryStatementInOneExecution) {
    connect();
    const RoundTrip trip = gateway::submitInOneTransaction(*store, messages(1, 3));
    EXPECT_TRUE(trip.stored());
    EXPECT_TRUE(trip.message.empty());
    const auto calls = server().store().calls();
    ASSERT_EQ(calls.size(), 3u);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(calls[n - 1].phone, phoneOf(n));
    EXPECT_EQ(calls[0].batch, calls[2].batch);  // one execution
    EXPECT_EQ(tranCount(*store), 0);
    EXPECT_EQ(log.lines.size(), 1u);  // only the connect line: a round trip logs nothing itself
}

// Each failure comes back as what it is: refused (a lock time-out named as such) or link lost.
TEST_F(Submission, EachFailureIsTypedOnceWithItsMessage) {
    enum class Fault { StatementError, LockTimeout, DroppedLink };
    const struct {
        const char* what;
        Fault fault;
        RoundTrip::Result result;
        bool lockTimeout;
        const char* message;  // nullptr: the lost link in the operator's words, around the driver's
    } cases[] = {
        {"statement error", Fault::StatementError, RoundTrip::Result::Refused, false, "Falha do procedimento"},
        {"lock time-out", Fault::LockTimeout, RoundTrip::Result::Refused, true,
         "Lock request time out period exceeded."},
        {"dropped link", Fault::DroppedLink, RoundTrip::Result::LinkLost, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startServer();
        TestLog caseLog;
        ASSERT_TRUE(store->ConnectMessageStore(caseLog));
        std::unique_ptr<sim::TableLock> lock;
        switch (c.fault) {
            case Fault::StatementError: server().faults().failCall(3, injected(50001, "Falha do procedimento")); break;
            case Fault::LockTimeout: lock = server().engine().lockNewDocTable(); break;
            case Fault::DroppedLink: server().faults().dropAtStatement(4); break;
        }
        const RoundTrip trip = gateway::submitInOneTransaction(*store, messages(1, 5));
        EXPECT_EQ(trip.result, c.result);
        EXPECT_EQ(trip.lockTimeout, c.lockTimeout);
        if (c.message != nullptr) {
            EXPECT_EQ(trip.message, c.message);
            EXPECT_TRUE(trip.driverMessage.empty());
        } else {
            EXPECT_FALSE(trip.driverMessage.empty());
            EXPECT_EQ(trip.message, "A conexao com o banco caiu (" + trip.driverMessage + ")");
        }
        EXPECT_EQ(caseLog.lines.size(), 1u);
        EXPECT_TRUE(server().store().calls().empty());  // nothing of it applied
        lock.reset();
        server().faults().clear();
        store->DisconnectMessageStore();
    }
}

// RAISERROR does not honour XACT_ABORT: a submission must still roll back whole
// under every error class, or its resend stores the others twice.
TEST_F(Submission, EveryErrorClassRollsTheWholeSubmissionBack) {
    enum class Fault { RunTimeError, RaiserrorCall, RefusedPhone };
    const struct {
        const char* what;
        Fault fault;
        std::string message;
    } cases[] = {
        {"run-time error", Fault::RunTimeError, "Falha do procedimento"},
        {"RAISERROR in the procedure", Fault::RaiserrorCall, "Falha do procedimento"},
        {"phone refused by the server", Fault::RefusedPhone, sim::Faults::refusedByServer().text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startServer();
        TestLog caseLog;
        ASSERT_TRUE(store->ConnectMessageStore(caseLog));
        switch (c.fault) {
            case Fault::RunTimeError: server().faults().failCall(3, injected(50001, c.message)); break;
            case Fault::RaiserrorCall:
                server().faults().failCall(3, injected(50001, c.message), sim::CallErrorKind::Raiserror);
                break;
            case Fault::RefusedPhone: server().faults().failPhone(phoneOf(3)); break;
        }
        const RoundTrip trip = gateway::submitInOneTransaction(*store, messages(1, 5));
        EXPECT_EQ(trip.result, RoundTrip::Result::Refused);
        EXPECT_EQ(trip.message, c.message);
        EXPECT_TRUE(server().store().calls().empty());
        EXPECT_EQ(tranCount(*store), 0);
        server().faults().clear();
        store->DisconnectMessageStore();
    }
}

// A refusal carries its first error as the server numbered it. The state and the procedure come
// only from drivers that give them (FreeTDS gives neither); when given, they are the server's.
TEST_F(Submission, ARefusalCarriesTheFirstErrorsNumberClassStateAndProcedure) {
    enum class Fault { RaiserrorNumbered, RefusedPhone, None, LockTimeout };
    const struct {
        const char* what;
        Fault fault;
        std::string statements;
        std::int32_t number;
        std::int32_t severity;
        std::int32_t state;
        const char* procedure;
    } cases[] = {
        {"RAISERROR with its own number", Fault::RaiserrorNumbered, messages(1, 5), 50001, 16, 3, "cliente_NewDoc"},
        {"phone refused by the server", Fault::RefusedPhone, messages(1, 5), 50000, 16, 1, "cliente_NewDoc"},
        {"text for an integer", Fault::None,
         messages(1, 2) + "exec cliente_NewDoc 'doze',7,0,'N','N','x','1','L',8,'','L','N';", 8114, 16, 5, ""},
        {"unknown procedure", Fault::None, messages(1, 2) + "exec cliente_Nada 1;", 2812, 16, 62, ""},
        {"lock time-out", Fault::LockTimeout, messages(1, 5), 1222, 16, 45, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startServer();
        TestLog caseLog;
        ASSERT_TRUE(store->ConnectMessageStore(caseLog));
        std::unique_ptr<sim::TableLock> lock;
        switch (c.fault) {
            case Fault::RaiserrorNumbered:
                server().faults().failCall(3, injected(50001, "Falha do procedimento"), sim::CallErrorKind::Raiserror);
                break;
            case Fault::RefusedPhone: server().faults().failPhone(phoneOf(3)); break;
            case Fault::LockTimeout: lock = server().engine().lockNewDocTable(); break;
            case Fault::None: break;
        }
        const RoundTrip trip = gateway::submitInOneTransaction(*store, c.statements);
        EXPECT_EQ(trip.result, RoundTrip::Result::Refused);
        EXPECT_EQ(trip.number, c.number);
        EXPECT_EQ(trip.severity, c.severity);
        if (trip.state) {
            EXPECT_EQ(*trip.state, c.state);
        }
        if (!trip.procedure.empty()) {
            EXPECT_EQ(trip.procedure, c.procedure);
        }
        EXPECT_TRUE(server().store().calls().empty());
        lock.reset();
        server().faults().clear();
        store->DisconnectMessageStore();
    }
}

// The failure at the 60th of 98, then the resend with what came in meanwhile:
// every message is in the store exactly once.
TEST_F(Submission, ResendAfterAFailureDeliversEachMessageOnce) {
    connect();
    server().faults().failCall(60, injected(50003, "Sexagesima falhou"));
    EXPECT_EQ(gateway::submitInOneTransaction(*store, messages(1, 98)).message, "Sexagesima falhou");
    EXPECT_TRUE(server().store().calls().empty());
    EXPECT_EQ(tranCount(*store), 0);
    server().faults().clear();

    EXPECT_TRUE(gateway::submitInOneTransaction(*store, messages(1, 100)).stored());
    const auto counts = phoneCounts(server());
    ASSERT_EQ(counts.size(), 100u);
    for (int n = 1; n <= 100; ++n) EXPECT_EQ(counts.at(phoneOf(n)), 1) << n;
}

// Outside a submission's transaction the server goes on after a statement error;
// the error of the 60th statement still surfaces.
TEST_F(Submission, ErrorOfTheSixtiethStatementSurfaces) {
    connect();
    server().faults().failCall(60, injected(50004, "Erro na chamada 60"));
    try {
        store->execute(messages(1, 98));
        FAIL() << "the error of the 60th statement was lost";
    } catch (const gateway::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Erro na chamada 60");
        EXPECT_EQ(e.number(), 50004);
        EXPECT_EQ(e.sqlState().size(), 5u);
    }
    EXPECT_EQ(server().store().calls().size(), 97u);
}

// Statement errors of one batch, each in a result of its own, all in one error.
// (The batch opens with rows: when the very first result is an error, unixODBC's
// driver manager hands out no further result.)
TEST_F(Submission, SeveralServerMessagesAreJoinedByCrLf) {
    connect();
    try {
        store->execute("SELECT @@SPID;\rexec primeiro_proc;\rSELECT @@SPID;\rexec segundo_proc;\r");
        FAIL() << "no error";
    } catch (const gateway::DatabaseError& e) {
        EXPECT_STREQ(e.what(),
                     "Could not find stored procedure 'primeiro_proc'.\r\n"
                     "Could not find stored procedure 'segundo_proc'.");
        EXPECT_EQ(e.number(), 2812);
        EXPECT_EQ(e.records().size(), 2u);
    }
}

// A batch the server refuses as a whole (a syntax error) leaves no transaction behind.
TEST_F(Submission, BatchRefusedAsAWholeLeavesNoTransactionOpen) {
    connect();
    const RoundTrip trip = gateway::submitInOneTransaction(*store, messages(1, 2) + "exec cliente_NewDoc 1,,;\r");
    EXPECT_EQ(trip.result, RoundTrip::Result::Refused);
    EXPECT_EQ(tranCount(*store), 0);
    EXPECT_TRUE(server().store().calls().empty());
}

}  // namespace
}  // namespace e2e
