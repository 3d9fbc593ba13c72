/*
 * Checks which statements of a batch take effect when one of them fails: at compile time, at run
 * time with and without XACT_ABORT, inside and outside a transaction, or through an injected
 * fault. The batches are mostly newDoc() calls with short marker messages, and the tests judge by
 * the errors in the reply and by the calls that reached the store. Calls made in a transaction
 * show up there only after the commit. Resetting session ends it, and the next run() works on a
 * new one, while the store keeps its contents.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

using BatchRules = EngineFixture;

// The bad statement is the second, yet "a" is not stored either: the whole batch is parsed before
// anything runs. No return status means that no procedure was called.
TEST_F(BatchRules, SyntaxErrorAnywhereRunsNothing) {
    const auto reply = run(newDoc("a") + "exec cliente_NewDoc 1,,2;\r" + newDoc("c"));
    EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{102});
    EXPECT_TRUE(store.calls().empty());
    const auto dones = reply.all<DoneInfo>();
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_TRUE(dones[0].status & done_status::kError);
    EXPECT_TRUE(reply.all<ReturnStatusEvent>().empty());
}

// A wrong column in a known table is found before the batch starts, unlike a missing table, which
// fails only when its statement is reached.
TEST_F(BatchRules, InvalidColumnStopsTheWholeBatchBeforeItRuns) {
    const auto reply = run(newDoc("a") + "select nada from vexa_usuario;\r" + newDoc("c"));
    EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{207});
    EXPECT_TRUE(store.calls().empty());
}

struct RuntimeCase {
    const char* name;
    // Goes between two newDoc() calls, so it must end its own statement.
    std::string failing;
    std::int32_t number;
};

// Statement-terminating errors; the batch-aborting ones are in the error class table.
const std::vector<RuntimeCase> kRuntimeErrors = {
    {"text for an integer", "exec cliente_NewDoc 'doze',7,0,'N','N','x','1','L',8,'','L','N';\r", 8114},
    {"unknown procedure", "exec cliente_Nada 1;\r", 2812},
    {"too many arguments", "exec cliente_NewDoc 1,2,0,'N','N','x','1','L',8,'','L','N','extra';\r", 8144},
    {"missing argument", "exec cliente_NewDoc 1,2,0;\r", 201},
    {"null argument", "exec cliente_NewDoc 1,2,0,'N','N','x','1','L',NULL,'','L','N';\r", 515},
};

TEST_F(BatchRules, RuntimeErrorWithoutXactAbortLetsTheBatchGoOn) {
    for (const auto& c : kRuntimeErrors) {
        SCOPED_TRACE(c.name);
        session.reset();
        // The store keeps the calls of earlier cases, so each case counts from here.
        const auto before = store.calls().size();
        const auto reply = run(newDoc("a") + c.failing + newDoc("b"));
        EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{c.number});
        const auto calls = store.calls();
        ASSERT_EQ(calls.size(), before + 2);
        EXPECT_EQ(calls[before].message, "a");
        EXPECT_EQ(calls[before + 1].message, "b");
    }
}

TEST_F(BatchRules, RuntimeErrorWithoutXactAbortKeepsTheTransactionOpen) {
    for (const auto& c : kRuntimeErrors) {
        SCOPED_TRACE(c.name);
        session.reset();
        const auto before = store.calls().size();
        const auto reply = run("begin tran;\r" + newDoc("a") + c.failing + newDoc("b") + "select @@trancount");
        const auto rows = reply.rows();
        ASSERT_EQ(rows.size(), 1u);
        // Still 1: the error ended its statement only, and "b" ran in the same transaction as "a".
        EXPECT_EQ(rows[0][0], Value{std::int64_t{1}});
        EXPECT_EQ(store.calls().size(), before);  // nothing committed yet
        run("commit");
        EXPECT_EQ(store.calls().size(), before + 2);
    }
}

TEST_F(BatchRules, RuntimeErrorWithXactAbortRollsBackAndStops) {
    for (const auto& c : kRuntimeErrors) {
        SCOPED_TRACE(c.name);
        session.reset();
        const auto before = store.calls().size();
        const auto reply =
            run("set xact_abort on;\rbegin tran;\r" + newDoc("a") + c.failing + newDoc("b") + "commit;\r");
        EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{c.number});
        // "a" ran but was rolled back, and the commit at the end of the batch was never reached.
        EXPECT_EQ(store.calls().size(), before);
        // b never ran: one successful procedure only
        EXPECT_EQ(reply.all<ReturnStatusEvent>().size(), 1u);
        bool rolledBack = false;
        for (const auto& e : reply.all<EnvChangeInfo>())
            rolledBack = rolledBack || e.kind == EnvChangeKind::RollbackTransaction;
        EXPECT_TRUE(rolledBack);
        // The session outlives the rollback and takes the next batch with no transaction open.
        const auto after = run("select @@trancount");
        ASSERT_EQ(after.rows().size(), 1u);
        EXPECT_EQ(after.rows()[0][0], Value{std::int64_t{0}});
    }
}

// The setting comes from an earlier batch and holds for the session. The bad date in "x" gives
// 8114; "a" had committed by itself, and "b" never runs.
TEST_F(BatchRules, XactAbortWithoutTransactionStopsTheBatchButKeepsWhatCommitted) {
    run("set xact_abort on");
    const auto reply = run(newDoc("a") + newDoc("x", "1", "'// 14:30'") + newDoc("b"));
    EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{8114});
    EXPECT_EQ(storedMessages(), std::vector<std::string>{"a"});
}

// "a" runs before the missing table is reached, and "b" never does. The transaction stays open
// across batches, so the separate commit stores "a" alone.
TEST_F(BatchRules, MissingTableStopsTheBatchButNotTheTransaction) {
    const auto reply = run("begin tran;\r" + newDoc("a") + "select * from nada;\r" + newDoc("b"));
    EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{208});
    EXPECT_EQ(reply.errors()[0].text, "Invalid object name 'nada'.");
    run("commit");
    EXPECT_EQ(storedMessages(), std::vector<std::string>{"a"});
}

TEST_F(BatchRules, EndOfSessionRollsBackTheOpenTransaction) {
    run("begin tran;\r" + newDoc("a") + newDoc("b"));
    EXPECT_TRUE(store.calls().empty());
    // Ends the session with no commit or rollback sent. The short lock time-out below turns a lock
    // left behind into an error instead of a long wait.
    session.reset();
    EXPECT_TRUE(store.calls().empty());
    // and the table is free again for the next session
    run("set lock_timeout 100;\r" + newDoc("c"));
    EXPECT_EQ(storedMessages(), std::vector<std::string>{"c"});
}

// With no transaction open, rollback has nothing to undo and only reports 3903.
TEST_F(BatchRules, AutoCommitKeepsEachStatementOnItsOwn) {
    const auto reply = run(newDoc("a") + newDoc("b") + "rollback;\r");
    EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{3903});
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BatchRules, DropAtStatementClosesBeforeThatStatementRuns) {
    // Statements count from 1: "a" is 1 and runs, "b" is 2 and does not.
    faults.dropAtStatement(2);
    RecordingSink sink;
    session = open();
    EXPECT_THROW(session->executeBatch(newDoc("a") + newDoc("b") + newDoc("c"), sink), DropConnection);
    EXPECT_EQ(storedMessages(), std::vector<std::string>{"a"});
    // only once
    run(newDoc("d"));
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "d"}));
}

TEST_F(BatchRules, DropInsideTransactionLosesIt) {
    // Here begin tran is 1, "a" is 2 and "b" is 3, so the drop comes with "a" run but not
    // committed.
    faults.dropAtStatement(3);
    RecordingSink sink;
    session = open();
    EXPECT_THROW(session->executeBatch("begin tran;\r" + newDoc("a") + newDoc("b") + "commit", sink), DropConnection);
    session.reset();
    EXPECT_TRUE(store.calls().empty());
}

TEST_F(BatchRules, FailCallFailsOnlyTheNthCall) {
    run(newDoc("before"));
    ServerMessage error;
    error.number = 50001;
    error.severity = 16;
    error.text = "cliente bloqueado";
    // The count starts when the fault is set: "before" is left out, "a" is 1 and "b" is 2. The
    // error ends that call only, so "c" is still stored.
    faults.failCall(2, error);
    const auto reply = run(newDoc("a") + newDoc("b") + newDoc("c"));
    ASSERT_EQ(reply.errors().size(), 1u);
    EXPECT_EQ(reply.errors()[0].number, 50001);
    EXPECT_EQ(reply.errors()[0].text, "cliente bloqueado");
    // The test set no procedure name; the engine adds the one that was called.
    EXPECT_EQ(reply.errors()[0].procedure, "cliente_NewDoc");
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"before", "a", "c"}));
}

TEST_F(BatchRules, ExitAfterCallsRunsItsExitOnceTheNthCallHasRun) {
    int exits = 0;
    // Unlike dropAtStatement(2), this acts after the second call, so "b" is stored as well. The
    // exception thrown here ends the batch before "c".
    faults.exitAfterCalls(2, [&] {
        ++exits;
        throw DropConnection();
    });
    RecordingSink sink;
    session = open();
    EXPECT_THROW(session->executeBatch(newDoc("a") + newDoc("b") + newDoc("c"), sink), DropConnection);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "b"}));
    run(newDoc("d"));
    // The fault is spent after one use: a further call does not run the exit again.
    EXPECT_EQ(exits, 1);
}

// The open quote gives two errors but a single DONE. Its status must equal kError exactly, with no
// other flag set.
TEST_F(BatchRules, CompileErrorReplyIsOneErrorDone) {
    const auto reply = run("select 'abc");
    EXPECT_EQ(reply.errorNumbers(), (std::vector<std::int32_t>{105, 102}));
    ASSERT_EQ(reply.all<DoneInfo>().size(), 1u);
    EXPECT_EQ(reply.all<DoneInfo>()[0].status, done_status::kError);
}

}  // namespace
}  // namespace sim::test
