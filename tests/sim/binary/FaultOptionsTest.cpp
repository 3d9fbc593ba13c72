// Each fault option against the real executable, with --store so that --dump shows what was committed.
#include <gtest/gtest.h>

#include "SimulatorFixture.h"

namespace simtest {
namespace {

constexpr std::uint8_t kError = 0xAA;

std::string newDoc(const std::string& message, const std::string& phone) {
    return "exec cliente_NewDoc 12,7,0,'N','N','" + message + "','" + phone + "','L',8,'','L','N';\r";
}

// ROLLBACK without an open transaction is itself an error, hence the @@TRANCOUNT test. THROW then
// raises the caught error again, so the client still hears of it after the rollback. The
// statements must end in a separator, as newDoc's do, because COMMIT follows directly.
std::string withTryCatch(const std::string& statements) {
    return "SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + statements +
           "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;";
}

class FaultOptions : public SimulatorFixture {
protected:
    // The message field of each committed call.
    std::vector<std::string> committedMessages() const {
        // Fields are read with at(), so a row with fewer than nine fields throws instead of
        // reading out of bounds. Tests call this once the simulator has ended.
        std::vector<std::string> out;
        for (const auto& row : dumpStore(store())) out.push_back(row.at(8));
        return out;
    }

    // Throws because GoogleTest's ASSERT macros work only in functions returning void. A test that
    // expects the connection to drop must therefore send and read by itself instead of calling
    // this.
    static std::vector<tdstest::Token> errorsOf(tdstest::TdsTestClient& c, const std::string& sql) {
        c.send(0x01, tdstest::sqlBatchPayload(sql));
        auto reply = c.readReply();
        if (!reply) throw std::runtime_error("no reply");
        return reply->all(kError);
    }
};

TEST_F(FaultOptions, HelpListsEveryFaultOption) {
    const auto r = runSimulator({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--fail-phone PHONE", "--fail-call N", "--drop-before-reply N", "--drop-after-commit N",
                               "--lock-table SECONDS", "--exit-after-calls N"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(FaultOptions, RefusedValuesAreUsageErrors) {
    // Covers zero, negative, fractional, empty and non-numeric values, and an option with its
    // value left out.
    const std::vector<std::vector<std::string>> refused = {
        {"--fail-call", "0"},          {"--fail-call", "x"},        {"--fail-phone"},
        {"--drop-before-reply", "-1"}, {"--drop-after-commit", ""}, {"--lock-table", "0"},
        {"--exit-after-calls", "1.5"},
    };
    for (const auto& args : refused) {
        // args[1] is read only when present, since the bare --fail-phone entry has one element.
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const auto r = runSimulator(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

TEST_F(FaultOptions, FailPhoneRefusesEveryCallForThosePhones) {
    auto sim = start({"--fail-phone", "5511900000002", "--fail-phone", "5511900000003"});
    tdstest::TdsTestClient c(sim->port());
    ASSERT_TRUE(c.logIn());
    // Calls 2, 3 and 5 use refused phones, giving three errors from one batch. The calls between
    // them still run, which shows that a refusal neither ends the batch nor wears off after its
    // first use.
    const auto errors =
        errorsOf(c, newDoc("um", "5511900000001") + newDoc("dois", "5511900000002") + newDoc("tres", "5511900000003") +
                        newDoc("quatro", "5511900000004") + newDoc("dois de novo", "5511900000002"));
    ASSERT_EQ(errors.size(), 3u);
    for (const auto& e : errors) {
        EXPECT_EQ(e.number, 50000);
        EXPECT_EQ(e.severity, 16);
        EXPECT_EQ(e.text, "Recusado pelo servidor");
    }
    // In the transaction form nothing is kept and the client hears the refusal once.
    const auto caught = errorsOf(c, withTryCatch(newDoc("cinco", "5511900000005") + newDoc("dois", "5511900000002")));
    // "cinco" succeeds first, then "dois" is refused and control jumps to CATCH, which rolls
    // "cinco" back. That is why it is missing from the committed messages below.
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].number, 50000);
    EXPECT_EQ(caught[0].text, "Recusado pelo servidor");
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_EQ(committedMessages(), (std::vector<std::string>{"um", "quatro"}));
}

TEST_F(FaultOptions, FailCallFailsTheNthCallOfTheServersLifeOnce) {
    auto sim = start({"--fail-call", "3"});
    {
        // Two calls on a connection that then closes: the next connection's first call is the
        // third only if the count belongs to the server and not to the session.
        tdstest::TdsTestClient first(sim->port());
        ASSERT_TRUE(first.logIn());
        EXPECT_TRUE(errorsOf(first, newDoc("1", "1") + newDoc("2", "2")).empty());
    }
    tdstest::TdsTestClient second(sim->port());
    ASSERT_TRUE(second.logIn());
    const auto errors = errorsOf(second, newDoc("3", "3") + newDoc("4", "4"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 50000);
    EXPECT_EQ(errors[0].text, "Recusado pelo servidor");
    EXPECT_TRUE(errorsOf(second, newDoc("5", "5")).empty());
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_EQ(committedMessages(), (std::vector<std::string>{"1", "2", "4", "5"}));
}

TEST_F(FaultOptions, DropBeforeReplyClosesBeforeTheBatchRuns) {
    // Counts batches, not logins: the login and the first batch are answered, and the second batch
    // is dropped.
    auto sim = start({"--drop-before-reply", "2"});
    tdstest::TdsTestClient c(sim->port());
    ASSERT_TRUE(c.logIn());
    EXPECT_TRUE(errorsOf(c, newDoc("1", "1")).empty());
    c.send(0x01, tdstest::sqlBatchPayload(newDoc("2", "2")));
    EXPECT_FALSE(c.readReply());
    EXPECT_TRUE(c.closedByServer());
    tdstest::TdsTestClient again(sim->port());  // once only
    ASSERT_TRUE(again.logIn());
    EXPECT_TRUE(errorsOf(again, newDoc("3", "3")).empty());
    EXPECT_EQ(sim->stop(), 0);
    // "2" is missing because the connection closed before its batch ran.
    EXPECT_EQ(committedMessages(), (std::vector<std::string>{"1", "3"}));
}

// The lost acknowledgement: the whole transaction is committed, the client hears nothing.
TEST_F(FaultOptions, DropAfterCommitKeepsTheBatchAndLosesItsReply) {
    auto sim = start({"--drop-after-commit", "2"});
    tdstest::TdsTestClient c(sim->port());
    ASSERT_TRUE(c.logIn());
    EXPECT_TRUE(errorsOf(c, newDoc("1", "1")).empty());
    // Two calls in one transaction, so the store shows whether the drop came after the COMMIT:
    // both must be there although no reply arrived.
    c.send(0x01, tdstest::sqlBatchPayload(withTryCatch(newDoc("2", "2") + newDoc("3", "3"))));
    EXPECT_FALSE(c.readReply());
    EXPECT_TRUE(c.closedByServer());
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_EQ(committedMessages(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(FaultOptions, LockTableTimesWritersOutUntilItsTimeIsUp) {
    auto sim = start({"--lock-table", "1"});
    tdstest::TdsTestClient c(sim->port());
    ASSERT_TRUE(c.logIn());
    // A 100 ms wait ends well within the one-second lock, giving SQL Server's lock time-out error,
    // 1222. The next batch sets -1, which waits without limit, because the setting lasts for the
    // session.
    const auto errors = errorsOf(c, "SET LOCK_TIMEOUT 100;\r" + newDoc("1", "1"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 1222);
    // A writer that waits gets through once the lock goes.
    EXPECT_TRUE(errorsOf(c, "SET LOCK_TIMEOUT -1;\r" + newDoc("2", "2")).empty());
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_EQ(committedMessages(), std::vector<std::string>{"2"});
}

TEST_F(FaultOptions, ExitAfterCallsEndsTheProcessKeepingWhatWasCommitted) {
    // The process ends at the third call. On their own, calls commit one by one, so three are kept
    // and the fourth never runs. In a transaction the end comes before COMMIT, so nothing is kept.
    const struct {
        const char* what;
        std::string batch;
        std::vector<std::string> kept;
    } cases[] = {
        {"calls on their own",
         newDoc("1", "1") + newDoc("2", "2") + newDoc("3", "3") + newDoc("4", "4"),
         {"1", "2", "3"}},
        {"calls in a transaction",
         withTryCatch(newDoc("1", "1") + newDoc("2", "2") + newDoc("3", "3") + newDoc("4", "4")),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same folder; without this the second would find the first one's three
        // rows and fail its check for an empty store.
        std::filesystem::remove(store());
        auto sim = start({"--exit-after-calls", "3"});
        tdstest::TdsTestClient client(sim->port());
        ASSERT_TRUE(client.logIn());
        client.send(0x01, tdstest::sqlBatchPayload(c.batch));
        EXPECT_FALSE(client.readReply());
        // Waits for the process to end by itself, where other tests call stop(), and so also makes
        // sure it is gone before the store is dumped.
        EXPECT_EQ(sim->waitForExit(10000), std::optional<int>{3});
        EXPECT_EQ(committedMessages(), c.kept);
    }
}

}  // namespace
}  // namespace simtest
