/*
 * Drives transactions through SQL batches and checks them from three sides: the @@TRANCOUNT value,
 * the environment changes in the reply, and the calls that reach the store. Calls made inside a
 * transaction are held until the outermost commit, so an empty store means that they are still
 * pending or were undone. Session state carries over from one run() to the next, which makes the
 * order of batches within a test part of what it checks.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

using Transactions = EngineFixture;

// Reads the count from a reply to select @@TRANCOUNT. Any shape other than one row with one column
// gives -1, which matches none of the expected counts, so the calling check fails instead of
// indexing out of range.
std::int64_t tranCount(RecordingSink reply) {
    const auto rows = reply.rows();
    if (rows.size() != 1 || rows[0].size() != 1) return -1;
    return std::get<std::int64_t>(rows[0][0]);
}

TEST_F(Transactions, BeginAndCommitAnnounceOneDescriptor) {
    const auto begin = run("begin tran");
    const auto changes = begin.all<EnvChangeInfo>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, EnvChangeKind::BeginTransaction);
    // The descriptor must be nonzero, come back unchanged in the commit, and differ for the next
    // transaction. The done records follow along: the in-transaction flag is set after BEGIN and
    // clear after COMMIT.
    EXPECT_NE(changes[0].transactionId, 0u);
    ASSERT_EQ(begin.all<DoneInfo>().size(), 1u);
    EXPECT_TRUE(begin.all<DoneInfo>()[0].status & done_status::kInTransaction);

    const auto commit = run("commit transaction");
    ASSERT_EQ(commit.all<EnvChangeInfo>().size(), 1u);
    EXPECT_EQ(commit.all<EnvChangeInfo>()[0].kind, EnvChangeKind::CommitTransaction);
    EXPECT_EQ(commit.all<EnvChangeInfo>()[0].transactionId, changes[0].transactionId);
    EXPECT_FALSE(commit.all<DoneInfo>()[0].status & done_status::kInTransaction);

    const auto again = run("begin transaction");
    EXPECT_NE(again.all<EnvChangeInfo>()[0].transactionId, changes[0].transactionId);
}

TEST_F(Transactions, NestedBeginCountsAndOnlyTheOuterCommitCommits) {
    // Two BEGINs bring the count to 2. The first COMMIT only lowers it to 1, with no environment
    // change and nothing stored; the second reaches 0 and releases "a".
    run("begin tran;\rbegin tran;\r" + newDoc("a"));
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 2);
    const auto inner = run("commit");
    EXPECT_TRUE(inner.all<EnvChangeInfo>().empty());
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 1);
    EXPECT_TRUE(store.calls().empty());
    run("commit");
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 0);
    EXPECT_EQ(storedMessages(), std::vector<std::string>{"a"});
}

// Unlike COMMIT, a single ROLLBACK without a name takes the count from 2 straight to 0 and drops
// the calls of both levels.
TEST_F(Transactions, RollbackUndoesEveryLevel) {
    const auto reply = run("begin tran;\r" + newDoc("a") + "begin tran;\r" + newDoc("b") + "rollback tran;\r");
    EXPECT_TRUE(reply.errors().empty());
    EXPECT_EQ(tranCount(run("select @@trancount")), 0);
    EXPECT_TRUE(store.calls().empty());
}

TEST_F(Transactions, EndingWhatWasNeverBegunFails) {
    // ServerMessage serves only as a holder for the expected values; number, severity and text are
    // compared, the other fields are not.
    const std::vector<std::pair<std::string, ServerMessage>> cases = {
        {"commit", {3902, 1, 16, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", "", 1}},
        {"rollback", {3903, 1, 16, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", "", 1}},
    };
    for (const auto& [sql, want] : cases) {
        SCOPED_TRACE(sql);
        const auto errors = run(sql).errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, want.number);
        EXPECT_EQ(errors[0].severity, want.severity);
        EXPECT_EQ(errors[0].text, want.text);
    }
}

TEST_F(Transactions, IfTranCountGuardsDriverCleanup) {
    // With no transaction open the condition is false and ROLLBACK must not run; if it did, error
    // 3903 would appear in the reply.
    EXPECT_TRUE(run("IF @@TRANCOUNT > 0 ROLLBACK").errors().empty());
    run("begin tran;\r" + newDoc("a"));
    run("IF @@TRANCOUNT > 0 ROLLBACK");
    EXPECT_EQ(tranCount(run("select @@trancount")), 0);
    EXPECT_TRUE(store.calls().empty());
}

// Makes a call usable as the single statement of an IF that has an ELSE. It expects the text to
// end in exactly those two characters, as it cuts them without looking.
std::string unterminated(const std::string& statement) {
    return statement.substr(0, statement.size() - 2);  // without its ";\r"
}

// jTDS's save points in autocommit off (IMPLICIT_TRANSACTIONS ON) and in autocommit, and IF
// with BEGIN ... END and ELSE: what each leaves in the store, call by call.
TEST_F(Transactions, IfRunsOneBranchAsJtdsSavePointsNeed) {
    // The steps share one session and one store, so each expected list includes what earlier steps
    // committed, and steps cannot be reordered. In the first, IF governs only BEGIN TRAN; SAVE
    // TRAN is a statement of its own. In the second, "a" is undone back to the save point but the
    // transaction stays open for "b". In the fourth, the implicit transaction and the explicit
    // BEGIN together give 2, so "c" needs two commits before it is stored.
    const struct {
        std::string sql;
        std::vector<std::string> stored;  // the store after the batch, in order
        std::int64_t tranCount;
    } steps[] = {
        {"IF @@TRANCOUNT=0 BEGIN TRAN SAVE TRAN jtds00001", {}, 1},
        {newDoc("a") + "ROLLBACK TRAN jtds00001", {}, 1},
        {newDoc("b") + "IF @@TRANCOUNT > 0 COMMIT TRAN", {"b"}, 0},
        {"SET IMPLICIT_TRANSACTIONS ON;IF @@TRANCOUNT=0 BEGIN TRAN SAVE TRAN jtds00002", {"b"}, 2},
        {newDoc("c") + "IF @@TRANCOUNT > 0 COMMIT TRAN", {"b"}, 1},  // the implicit one stays open
        {"IF @@TRANCOUNT > 0 COMMIT TRAN;SET IMPLICIT_TRANSACTIONS OFF", {"b", "c"}, 0},
        {"IF @@TRANCOUNT = 0 BEGIN " + newDoc("d") + newDoc("e") + "END ELSE " + newDoc("nunca"),
         {"b", "c", "d", "e"},
         0},
        // A semicolon before ELSE would end the IF: ELSE then has nothing to belong to.
        {"BEGIN TRAN;IF XACT_STATE() <> 1 " + unterminated(newDoc("nunca")) + " ELSE BEGIN " + newDoc("f") +
             "COMMIT END",
         {"b", "c", "d", "e", "f"},
         0},
        {"IF @@TRANCOUNT > 0 ROLLBACK ELSE " + newDoc("g"), {"b", "c", "d", "e", "f", "g"}, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sql);
        EXPECT_TRUE(run(s.sql).errors().empty());
        EXPECT_EQ(storedMessages(), s.stored);
        EXPECT_EQ(tranCount(run("select @@trancount")), s.tranCount);
    }
    // newDoc() keeps its terminator here, so the ELSE stands alone and is refused with 156.
    EXPECT_EQ(run("IF @@TRANCOUNT = 0 " + newDoc("x") + "ELSE " + newDoc("y")).errorNumbers(),
              std::vector<std::int32_t>{156});
}

TEST_F(Transactions, ImplicitTransactionsHoldCallsUntilCommit) {
    run("set implicit_transactions on");
    // No BEGIN is sent: the call itself opens the transaction, announces it, and is held back from
    // the store.
    const auto first = run(newDoc("a"));
    ASSERT_EQ(first.all<EnvChangeInfo>().size(), 1u);
    EXPECT_EQ(first.all<EnvChangeInfo>()[0].kind, EnvChangeKind::BeginTransaction);
    EXPECT_TRUE(store.calls().empty());
    run("rollback");
    // After the rollback the mode is still on, so this call opens a new transaction, which the
    // COMMIT in the same batch ends. Only "b" is stored.
    run(newDoc("b") + "commit");
    EXPECT_EQ(storedMessages(), std::vector<std::string>{"b"});
}

TEST_F(Transactions, UncommittedCallsOfOneSessionAreInvisibleToTheStore) {
    // A second session on the same store. Its call must stay out of the store until its own
    // commit, and then be recorded under session 52.
    auto other = open(52);
    RecordingSink sink;
    other->executeBatch("begin tran;\r" + newDoc("other"), sink);
    EXPECT_TRUE(store.calls().empty());
    RecordingSink commit;
    other->executeBatch("commit", commit);
    const auto calls = store.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].session, 52);
}

// SAVE TRANSACTION and ROLLBACK TRANSACTION to it: what came after the save point goes, the
// transaction stays open; only the outermost BEGIN's name ends the whole transaction.
TEST_F(Transactions, SavePointsUndoWhatCameAfterThem) {
    // Save point names may repeat, and the latest one wins. The sequence is a, p, b, q, c, p, d:
    // rolling back to p removes d, rolling back to q then removes c, and e is added after that,
    // which leaves a, b, e.
    const auto begun = run("begin tran lote;\r" + newDoc("a") + "save tran p;\r" + newDoc("b") + "save tran q;\r" +
                           newDoc("c") + "save tran p;\r" + newDoc("d"));
    EXPECT_TRUE(begun.errors().empty());
    const auto back = run("rollback tran p");  // the later p: d goes
    EXPECT_TRUE(back.errors().empty());
    // Going back to a save point does not end the transaction, so no environment change is sent
    // and the count stays at 1.
    EXPECT_TRUE(back.all<EnvChangeInfo>().empty());
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 1);
    run("rollback transaction q;\r" + newDoc("e"));  // c goes, e comes; the first p stays
    EXPECT_EQ(run("rollback tran P").errorNumbers(), std::vector<std::int32_t>{6401});  // names are exact
    // The failed rollback must leave the transaction open, or the commit below would have nothing
    // to store.
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 1);
    run("commit");
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "b", "e"}));

    // Here the name given to ROLLBACK is that of the transaction, so f goes too although it came
    // before the save point, and the store keeps its earlier contents.
    run("begin transaction lote;\r" + newDoc("f") + "save transaction p;\r" + newDoc("g"));
    const auto all = run("rollback transaction lote");  // the transaction's own name: everything
    ASSERT_EQ(all.all<EnvChangeInfo>().size(), 1u);
    EXPECT_EQ(all.all<EnvChangeInfo>()[0].kind, EnvChangeKind::RollbackTransaction);
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 0);
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "b", "e"}));
}

TEST_F(Transactions, SavePointErrors) {
    const auto none = run("save tran p");
    ASSERT_EQ(none.errors().size(), 1u);
    EXPECT_EQ(none.errors()[0].number, 628);
    EXPECT_EQ(none.errors()[0].text, "Cannot issue SAVE TRANSACTION when there is no active transaction.");
    EXPECT_EQ(run("save tran").errorNumbers(), std::vector<std::int32_t>{156});  // near the keyword 'tran'
    run("begin tran");
    // An unknown name fails without touching the transaction: the count is still 1 afterwards, and
    // the plain rollback is what brings it to 0.
    const auto unknown = run("rollback tran nada");
    ASSERT_EQ(unknown.errors().size(), 1u);
    EXPECT_EQ(unknown.errors()[0].number, 6401);
    EXPECT_EQ(unknown.errors()[0].text, "Cannot roll back nada. No transaction or savepoint of that name was found.");
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 1);
    run("rollback");
    EXPECT_EQ(tranCount(run("select @@TRANCOUNT")), 0);
}

}  // namespace
}  // namespace sim::test
