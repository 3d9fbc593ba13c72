// --language: the logins' default language, its date order, and the client's own choice.
#include <gtest/gtest.h>

#include "SimProcess.h"
#include "TdsTestClient.h"
#include "TempFolder.h"

namespace simtest {
namespace {

constexpr std::uint8_t kError = 0xAA;
constexpr std::uint8_t kEnvChange = 0xE3;
constexpr std::uint8_t kRow = 0xD1;
constexpr std::uint8_t kLanguageChange = 2;
const std::string kBrazilian = "Portugu?s (Brasil)";  // the test client shows non-ASCII as '?'

std::string newDoc(const std::string& sendAt, const std::string& phone) {
    return "exec cliente_NewDoc 12,7," + sendAt + ",'N','N','m','" + phone + "','L',8,'','L','N';\r";
}

TEST(Language, TheLoginsDefaultReadsDatesUnlessTheClientNamesItsOwn) {
    testing_support::TempFolder folder;
    const auto store = folder.path() / "store.sqlite";
    SimProcess sim(
        {"--store", store.string(), "--login", "sa:Secr3t", "--database", "msgstore", "--language", "brazilian"},
        folder.path() / "simulator.log");
    const struct {
        std::string client;  // what the login names
        std::string language;
        bool dayFirst;
    } cases[] = {{"", kBrazilian, true}, {"us_english", "us_english", false}, {"British", "British", true}};
    int phone = 0;
    std::vector<std::string> expectedPhones;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.client);
        tdstest::TdsTestClient c(sim.port());
        tdstest::LoginFields login;
        login.language = k.client;
        const auto loggedIn = c.logIn(login);
        ASSERT_TRUE(loggedIn);
        std::string told;
        for (const auto& t : loggedIn->all(kEnvChange))
            if (t.envType == kLanguageChange) told = t.text;
        EXPECT_EQ(told, k.language);

        c.send(0x01, tdstest::sqlBatchPayload("select @@language"));
        auto reply = c.readReply();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->all(kRow).size(), 1u);

        // Day 15 of month 1 reads only where the month comes first; yyyymmdd reads everywhere.
        for (const std::string sendAt : {"'2027/01/15 08:00'", "'20270115 08:00'"}) {
            const std::string p = std::to_string(++phone);
            c.send(0x01, tdstest::sqlBatchPayload(newDoc(sendAt, p)));
            reply = c.readReply();
            ASSERT_TRUE(reply);
            const bool refused = k.dayFirst && sendAt.front() == '\'' && sendAt[5] == '/';
            const auto errors = reply->all(kError);
            ASSERT_EQ(errors.size(), refused ? 1u : 0u) << sendAt;
            if (refused) EXPECT_EQ(errors[0].number, 8114);
            else expectedPhones.push_back(p);
        }
    }
    EXPECT_EQ(sim.stop(), 0);
    std::vector<std::string> phones;
    for (const auto& row : dumpStore(store)) phones.push_back(row[9]);
    EXPECT_EQ(phones, expectedPhones);
}

TEST(Language, OnlyTheServersLanguagesAreTaken) {
    const auto r = runSimulator({"--language", "Klingon"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--language"), std::string::npos) << r.err;
    EXPECT_NE(runSimulator({"--help"}).out.find("--language LANGUAGE"), std::string::npos);
}

}  // namespace
}  // namespace simtest
