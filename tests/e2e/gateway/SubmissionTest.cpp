// Submitting statement batches: both failure policies, and all-or-nothing.
#include <map>

#include "GatewaySim.h"
#include "gateway/Literals.h"
#include "gateway/StatementBatch.h"
#include "gateway/Submission.h"

namespace e2e {
namespace {

using gateway::FailurePolicy;
using Submission = GatewaySim;

const std::string kSubmitError = "Erro na gravacao do registro";

std::string phoneOf(int n) { return "5511" + std::to_string(900000000 + n); }

// Statements for the phones first..last, one message each.
void appendMessages(gateway::StatementBatch& batch, int first, int last) {
    for (int n = first; n <= last; ++n)
        batch.append(gateway::NewDocStatement(12, 7, "0", "Mensagem " + std::to_string(n), phoneOf(n), "L"));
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

std::int64_t tranCount(gateway::MessageStore& store) { return store.open("SELECT @@TRANCOUNT").integerAt(0); }

TEST_F(Submission, SuccessSendsEveryStatementAndEmptiesTheBatch) {
    connect();
    gateway::StatementBatch batch;
    appendMessages(batch, 1, 3);
    gateway::SubmitBatch(*store, batch, FailurePolicy::LogAndGoOn, log);
    EXPECT_TRUE(batch.text().empty());
    const auto calls = server().store().calls();
    ASSERT_EQ(calls.size(), 3u);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(calls[n - 1].phone, phoneOf(n));
    EXPECT_EQ(calls[0].batch, calls[2].batch);  // one execution
    EXPECT_EQ(tranCount(*store), 0);
    EXPECT_EQ(log.lines.size(), 1u);  // only the connect line
}

// A statement error, a lock time-out and a dropped link are failures alike.
TEST_F(Submission, FailureUnderEachPolicy) {
    enum class Fault { StatementError, LockTimeout, DroppedLink };
    const struct {
        const char* what;
        Fault fault;
        FailurePolicy policy;
        std::int32_t number;  // expected under PassOn; 0: any
    } cases[] = {
        {"statement error, log and go on", Fault::StatementError, FailurePolicy::LogAndGoOn, 0},
        {"statement error, pass on", Fault::StatementError, FailurePolicy::PassOn, 50001},
        {"lock time-out, log and go on", Fault::LockTimeout, FailurePolicy::LogAndGoOn, 0},
        {"lock time-out, pass on", Fault::LockTimeout, FailurePolicy::PassOn, 1222},
        {"dropped link, log and go on", Fault::DroppedLink, FailurePolicy::LogAndGoOn, 0},
        {"dropped link, pass on", Fault::DroppedLink, FailurePolicy::PassOn, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startServer();
        TestLog caseLog;
        ASSERT_TRUE(store->ConnectMessageStore(caseLog));
        gateway::StatementBatch batch;
        appendMessages(batch, 1, 5);
        const std::string before = batch.text();

        std::unique_ptr<sim::TableLock> lock;
        switch (c.fault) {
            case Fault::StatementError: server().faults().failCall(3, injected(50001, "Falha do procedimento")); break;
            case Fault::LockTimeout: lock = server().engine().lockNewDocTable(); break;
            case Fault::DroppedLink: server().faults().dropAtStatement(4); break;
        }
        if (c.policy == FailurePolicy::PassOn) {
            try {
                gateway::SubmitBatch(*store, batch, c.policy, caseLog);
                ADD_FAILURE() << "no error passed on";
            } catch (const gateway::DatabaseError& e) {
                if (c.number != 0) {
                    EXPECT_EQ(e.number(), c.number) << e.what();
                }
                if (c.fault == Fault::LockTimeout) {
                    EXPECT_STREQ(e.what(), "Lock request time out period exceeded.");
                }
                if (c.fault == Fault::StatementError) {
                    EXPECT_STREQ(e.what(), "Falha do procedimento");
                }
            }
            EXPECT_EQ(caseLog.lines.size(), 1u);
        } else {
            gateway::SubmitBatch(*store, batch, c.policy, caseLog);
            ASSERT_EQ(caseLog.lines.size(), 2u);
            EXPECT_EQ(caseLog.lines[1], kSubmitError);
        }
        EXPECT_EQ(batch.text(), before);  // kept for the next submission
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
        gateway::StatementBatch batch;
        appendMessages(batch, 1, 5);
        switch (c.fault) {
            case Fault::RunTimeError: server().faults().failCall(3, injected(50001, c.message)); break;
            case Fault::RaiserrorCall:
                server().faults().failCall(3, injected(50001, c.message), sim::CallErrorKind::Raiserror);
                break;
            case Fault::RefusedPhone: server().faults().failPhone(phoneOf(3)); break;
        }
        try {
            gateway::SubmitBatch(*store, batch, FailurePolicy::PassOn, caseLog);
            ADD_FAILURE() << "no error passed on";
        } catch (const gateway::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(server().store().calls().empty());
        EXPECT_EQ(tranCount(*store), 0);
        server().faults().clear();
        store->DisconnectMessageStore();
    }
}

TEST_F(Submission, FinalSubmissionSkipsBlankBatchesAndPassesErrorsOn) {
    connect();
    const std::string blanks[] = {"", " ", "\r", " \t\r\n "};
    for (const auto& text : blanks) {
        gateway::StatementBatch batch;
        batch.append(text);
        server().faults().dropAtStatement(1);  // any execution at all would show
        gateway::SubmitFinal(*store, batch, log);
        server().faults().clear();
    }
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(tranCount(*store), 0);  // the link is still up: nothing was sent

    gateway::StatementBatch batch;
    appendMessages(batch, 1, 2);
    server().faults().failCall(2, injected(50002, "Segunda falhou"));
    EXPECT_THROW(gateway::SubmitFinal(*store, batch, log), gateway::DatabaseError);
    EXPECT_FALSE(batch.text().empty());
    server().faults().clear();
    gateway::SubmitFinal(*store, batch, log);
    EXPECT_TRUE(batch.text().empty());
    EXPECT_EQ(server().store().calls().size(), 2u);
}

// The failure at the 60th of 98, then the resend with what came in meanwhile:
// every message is in the store exactly once.
TEST_F(Submission, ResendAfterAFailureDeliversEachMessageOnce) {
    connect();
    gateway::StatementBatch batch;
    appendMessages(batch, 1, 98);
    server().faults().failCall(60, injected(50003, "Sexagesima falhou"));
    gateway::SubmitBatch(*store, batch, FailurePolicy::LogAndGoOn, log);
    EXPECT_EQ(log.lines.back(), kSubmitError);
    EXPECT_TRUE(server().store().calls().empty());
    EXPECT_EQ(tranCount(*store), 0);
    server().faults().clear();

    appendMessages(batch, 99, 100);
    gateway::SubmitBatch(*store, batch, FailurePolicy::LogAndGoOn, log);
    EXPECT_TRUE(batch.text().empty());
    const auto counts = phoneCounts(server());
    ASSERT_EQ(counts.size(), 100u);
    for (int n = 1; n <= 100; ++n) EXPECT_EQ(counts.at(phoneOf(n)), 1) << n;
}

// Outside a submission's transaction the server goes on after a statement error;
// the error of the 60th statement still surfaces.
TEST_F(Submission, ErrorOfTheSixtiethStatementSurfaces) {
    connect();
    gateway::StatementBatch batch;
    appendMessages(batch, 1, 98);
    server().faults().failCall(60, injected(50004, "Erro na chamada 60"));
    try {
        store->execute(batch.text());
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
    gateway::StatementBatch batch;
    appendMessages(batch, 1, 2);
    batch.append("exec cliente_NewDoc 1,,;\r");
    EXPECT_THROW(gateway::SubmitBatch(*store, batch, FailurePolicy::PassOn, log), gateway::DatabaseError);
    EXPECT_EQ(tranCount(*store), 0);
    EXPECT_TRUE(server().store().calls().empty());
}

}  // namespace
}  // namespace e2e
