// Both sends against a store whose login speaks Brazilian Portuguese (date order dmy) to a
// client that names no language: the scheduled send's 'yyyy/MM/dd HH:mm' must still store the
// day the operator typed, so each session of the tool sets its own date order first.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "ScopedEnvironment.h"
#include "ScriptedWindow.h"
#include "SimulatedStore.h"
#include "TempFolder.h"
#include "dispatch/ChosenFile.h"
#include "dispatch/InstantSend.h"
#include "dispatch/MessageTable.h"
#include "dispatch/ScheduleDate.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/ScheduledSend.h"
#include "gateway/MessageStore.h"

namespace dispatch::test {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::SimulatedStore;
using testing_support::TempFolder;

SimulatedStore::Options brazilianLogin() {
    SimulatedStore::Options options;
    options.language = "Brazilian";
    options.ignoreClientLanguage = true;
    return options;
}

class BrazilianLoginTest : public ::testing::Test {
protected:
    SimulatedStore sim{brazilianLogin()};
    TempFolder folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").string()};
    std::optional<gateway::MessageStore> connection;
    gateway::MessageStore& store = connection.emplace(settingsFor(sim, folder));
    ScriptedWindow window;

    static std::filesystem::path settingsFor(SimulatedStore& sim, const TempFolder& folder) {
        const auto settings = folder.path() / "remessa.conf";
        sim.writeSettings(settings);
        return settings;
    }

    static ApiCredentials typed() { return ApiCredentials{SimulatedStore::kCelular, SimulatedStore::kSenhaApi}; }

    // The fixture's own proof: a session of the tool speaks the login's language.
    void expectBrazilianSession() {
        NullLog log;
        ASSERT_TRUE(store.ConnectMessageStore(log));
        EXPECT_EQ(store.open("SELECT @@LANGUAGE AS idioma").text("idioma"), "Portugu\xEAs (Brasil)");
        store.DisconnectMessageStore();
    }

    struct NullLog : gateway::LogSink {
        void logLine(common::Cp1252View) override {}
    };
};

struct StoredRow {
    std::string phone, message, sendAt, sendDate;
    bool operator==(const StoredRow&) const = default;
};

std::vector<StoredRow> storedRows(SimulatedStore& sim) {
    std::vector<StoredRow> out;
    for (const auto& c : sim.server.store().calls()) out.push_back({c.phone, c.message, c.sendAt, c.sendDate});
    return out;
}

std::string batchFile(int recipients) {
    std::string file = "L\r\nOla $par1$\r\n";
    for (int n = 1; n <= recipients; ++n)
        file += "551198765000" + std::to_string(n) + ";p" + std::to_string(n) + "\r\n";
    return file;
}

TEST_F(BrazilianLoginTest, TheInstantSendStoresEveryMessageWithoutADate) {
    expectBrazilianSession();
    window.fileAnswer = folder.write("instantanea.txt", batchFile(3));
    InstantSend send(store, window, typed);
    send.run();
    EXPECT_TRUE(send.outcome().allStored());
    const std::vector<StoredRow> expected = {
        {"5511987650001", "Ola p1", "0", "1900-01-01 00:00:00.000"},
        {"5511987650002", "Ola p2", "0", "1900-01-01 00:00:00.000"},
        {"5511987650003", "Ola p3", "0", "1900-01-01 00:00:00.000"},
    };
    EXPECT_EQ(storedRows(sim), expected);
}

// Under dmy, 2027/01/15 is the 1st day of month 15 and 2027/02/03 is 2 March: without the
// session's own date order the first row would be refused and the second sent a month late.
TEST_F(BrazilianLoginTest, TheScheduledSendStoresTheDaysTheOperatorTyped) {
    expectBrazilianSession();
    window.startButton = "Button5";
    window.confirmation = true;
    window.fileAnswer = folder.write("programada.txt", batchFile(4));
    ScheduleTable tmp;
    MessageTable dados;
    ChosenFile chosen;
    SchedulePreparation(window, tmp, chosen).chooseFile();
    const struct {
        std::int32_t qtd;
        unsigned month, day;
        const char* time;
    } rows[] = {{2, 1, 15, "08:00"}, {2, 2, 3, "09:30"}};
    for (const auto& r : rows) {
        const std::size_t row = tmp.appendRow();
        tmp.setQtd(row, r.qtd);
        tmp.setDtEnvio(row,
                       ScheduleDate{std::chrono::year{2027}, std::chrono::month{r.month}, std::chrono::day{r.day}});
        tmp.setHrEnvio(row, r.time);
    }
    ScheduledSend send(store, window, tmp, dados, chosen, typed);
    send.run();

    EXPECT_TRUE(send.outcome().allStored());
    EXPECT_EQ(window.messages.back(), design_texts::kScheduledDone);
    const std::vector<StoredRow> expected = {
        {"5511987650001", "Ola p1", "2027/01/15 08:00", "2027-01-15 08:00:00.000"},
        {"5511987650002", "Ola p2", "2027/01/15 08:00", "2027-01-15 08:00:00.000"},
        {"5511987650003", "Ola p3", "2027/02/03 09:30", "2027-02-03 09:30:00.000"},
        {"5511987650004", "Ola p4", "2027/02/03 09:30", "2027-02-03 09:30:00.000"},
    };
    EXPECT_EQ(storedRows(sim), expected);
}

}  // namespace
}  // namespace dispatch::test
