// Each fault option against the real executable, with --store so that --dump shows what was committed.
#include <gtest/gtest.h>

#include "SimProcess.h"
#include "TdsTestClient.h"
#include "TempFolder.h"

namespace simtest {
namespace {

constexpr std::uint8_t kError = 0xAA;

std::string newDoc(const std::string& message, const std::string& phone) {
    return "exec cliente_NewDoc 12,7,0,'N','N','" + message + "','" + phone + "','L',8,'','L','N';\r";
}

std::string withTryCatch(const std::string& statements) {
    return "SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + statements +
           "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;";
}

class FaultOptions : public ::testing::Test {
protected:
    // The simulator on a store in the test's folder, with the raw client's login.
    std::unique_ptr<SimProcess> start(std::vector<std::string> faults) {
        std::vector<std::string> args{"--store", store().string(), "--login", "sa:Secr3t", "--database", "msgstore"};
        args.insert(args.end(), faults.begin(), faults.end());
        return std::make_unique<SimProcess>(args, folder.path() / "simulator.log");
    }
    std::filesystem::path store() const { return folder.path() / "store.sqlite"; }

    // The message field of each committed call.
    std::vector<std::string> committedMessages() const {
        std::vector<std::string> out;
        for (const auto& row : dumpStore(store())) out.push_back(row.at(8));
        return out;
    }

    static std::vector<tdstest::Token> errorsOf(tdstest::TdsTestClient& c, const std::string& sql) {
        c.send(0x01, tdstest::sqlBatchPayload(sql));
        auto reply = c.readReply();
        if (!reply) throw std::runtime_error("no reply");
        return reply->all(kError);
    }

    testing_support::TempFolder folder;
};

TEST_F(FaultOptions, HelpListsEveryFaultOption) {
    const auto r = runSimulator({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--fail-phone PHONE", "--fail-call N"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(FaultOptions, RefusedValuesAreUsageErrors) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--fail-call", "0"},
                                                 std::vector<std::string>{"--fail-call", "x"},
                                                 std::vector<std::string>{"--fail-phone"}}) {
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
    const auto errors = errorsOf(c, newDoc("um", "5511900000001") + newDoc("dois", "5511900000002") +
                                        newDoc("tres", "5511900000003") + newDoc("quatro", "5511900000004") +
                                        newDoc("dois de novo", "5511900000002"));
    ASSERT_EQ(errors.size(), 3u);
    for (const auto& e : errors) {
        EXPECT_EQ(e.number, 50000);
        EXPECT_EQ(e.severity, 16);
        EXPECT_EQ(e.text, "Recusado pelo servidor");
    }
    // In the transaction form nothing is kept and the client hears the refusal once.
    const auto caught = errorsOf(c, withTryCatch(newDoc("cinco", "5511900000005") + newDoc("dois", "5511900000002")));
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].number, 50000);
    EXPECT_EQ(caught[0].text, "Recusado pelo servidor");
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_EQ(committedMessages(), (std::vector<std::string>{"um", "quatro"}));
}

TEST_F(FaultOptions, FailCallFailsTheNthCallOfTheServersLifeOnce) {
    auto sim = start({"--fail-call", "3"});
    {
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

}  // namespace
}  // namespace simtest
