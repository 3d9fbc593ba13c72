#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "EngineFixture.h"

namespace sim::test {
namespace {

using LockTimeout = EngineFixture;

TEST_F(LockTimeout, CallWaitingPastLockTimeoutFails) {
    auto lock = engine.lockNewDocTable();
    // Each call waits its own 100 ms and error 1222 ends only that statement, so the batch goes on
    // and reports two.
    const auto reply = run("set lock_timeout 100;\r" + newDoc("a") + newDoc("b"));
    const auto errors = reply.errors();
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& e : errors) {
        EXPECT_EQ(e.number, 1222);
        EXPECT_EQ(e.severity, 16);
        EXPECT_EQ(e.text, "Lock request time out period exceeded.");
    }
    EXPECT_TRUE(store.calls().empty());
    lock.reset();
    EXPECT_TRUE(run(newDoc("c")).errors().empty());
    EXPECT_EQ(storedMessages(), std::vector<std::string>{"c"});
}

// Inserts take row locks: another session's open transaction keeps no writer waiting (a wait
// would end in 1222 after 100 ms), and
// each transaction's calls are stored when it commits, and not before.
TEST_F(LockTimeout, OpenTransactionOfAnotherSessionDoesNotHoldTheTable) {
    auto holder = open(60);
    RecordingSink sink;
    holder->executeBatch("begin tran;\r" + newDoc("held"), sink);
    EXPECT_TRUE(run("set lock_timeout 100;\rbegin tran;\r" + newDoc("beside") + "commit;\r" + newDoc("alone"))
                    .errors()
                    .empty());
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"beside", "alone"}));
    holder->executeBatch("commit", sink);
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"held", "beside", "alone"}));

    holder->executeBatch("begin tran;\r" + newDoc("rolled back"), sink);
    EXPECT_TRUE(run(newDoc("after")).errors().empty());
    holder->executeBatch("rollback", sink);
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"held", "beside", "alone", "after"}));
}

TEST_F(LockTimeout, CancelEndsAWaitWithoutTimeout) {
    auto lock = engine.lockNewDocTable();
    session = open();
    RecordingSink sink;
    // The batch blocks, so it needs its own thread; `sink` is read only after it has ended.
    auto running = std::async(std::launch::async, [&] { session->executeBatch(newDoc("a") + newDoc("b"), sink); });
    // the cancel may land before the batch starts waiting; repeat it until the batch ends
    while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) session->cancel();
    running.get();
    EXPECT_TRUE(sink.errors().empty());
    lock.reset();
    EXPECT_TRUE(store.calls().empty());
}

}  // namespace
}  // namespace sim::test
