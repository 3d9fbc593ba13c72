/*
 * Checks what a Store keeps on disk and what it refuses. Rows written through one Store are read
 * back through a second one opened on the same path, and a ":memory:" store is shown to use a real
 * file that goes away with it. The fixture hands the test its own directory, and send() pushes a
 * message through an engine session, so calls reach the store by way of SQL instead of being
 * inserted directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "StoreImpl.h"

namespace sim::test {
namespace {

class StoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("store-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name repeats when the seed does, so files left by an aborted run must go first or
        // the call counts would be off.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on.
    void send(Store& store, const std::string& message) {
        Faults faults;
        Engine engine(testConfig(), store, faults);
        auto session = engine.openSession(51, "remessa", "msgstore");
        RecordingSink sink;
        session->executeBatch(newDoc(message), sink);
        ASSERT_TRUE(sink.errors().empty());
    }

    std::filesystem::path dir;
};

TEST_F(StoreFile, KeepsCallsAndUsersAcrossReopening) {
    const std::string path = (dir / "store.sqlite").string();
    {
        Store store(path);
        store.addApiUser({"ABC", "x", "A", "N", 7, 12, "Loja"});
        send(store, "first");
    }
    // The block above has already destroyed the first Store, so everything read from here on came
    // from the file.
    Store store(path);
    send(store, "second");
    const auto calls = store.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, "first");
    EXPECT_EQ(calls[1].message, "second");
    // Sequence numbers keep rising after reopening instead of starting over.
    EXPECT_LT(calls[0].sequence, calls[1].sequence);

    Faults faults;
    Engine engine(testConfig(), store, faults);
    auto session = engine.openSession(51, "remessa", "msgstore");
    RecordingSink sink;
    // The user was added as "ABC" and is found by 'abc': the comparison ignores case. 7 is the
    // fifth value given to addApiUser.
    session->executeBatch("select codigo from vexa_usuario where celular = 'abc'", sink);
    EXPECT_EQ(sink.rows(), (std::vector<std::vector<Value>>{{Value{std::int64_t{7}}}}));
}

TEST(Store, RefusesValuesLongerThanTheirColumn) {
    Store store(":memory:");
    // The first column holds 30 characters: 31 throws, exactly 30 passes.
    EXPECT_THROW(store.addApiUser({std::string(31, '9'), "x", "A", "N", 1, 1, "n"}), std::invalid_argument);
    EXPECT_NO_THROW(store.addApiUser({std::string(30, '9'), "x", "A", "N", 1, 1, "n"}));
}

TEST(Store, MemoryStoreLeavesNoFileBehind) {
    std::string path;
    {
        Store store(":memory:");
        // Copied out because the path is still needed after the Store is gone.
        path = store.impl().path;
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // SQLite's write-ahead log sits beside the database file and has to go too.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

}  // namespace
}  // namespace sim::test
