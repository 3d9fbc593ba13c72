// The scheduled send driven through its port alone, as the command line drives it:
// the chosen file is the caller's state, the captions only show it, and the send
// reports its progress row by row.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "ScopedEnvironment.h"
#include "ScriptedWindow.h"
#include "SimulatedStore.h"
#include "TempFolder.h"
#include "dispatch/ChosenFile.h"
#include "dispatch/MessageTable.h"
#include "dispatch/ScheduleDate.h"
#include "dispatch/SchedulePort.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/ScheduledSend.h"
#include "gateway/MessageStore.h"

namespace dispatch::test {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::SimulatedStore;
using testing_support::TempFolder;

// The simulated store, its settings, and a data folder of the test's own.
class ScheduledSendTest : public ::testing::Test {
protected:
    SimulatedStore sim;
    TempFolder folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").string()};
    std::optional<gateway::MessageStore> connection;
    gateway::MessageStore& store = connection.emplace(settingsFor(sim, folder));

    // The window's side of the scheduled mode: the confirmation answered Yes.
    ScriptedWindow script = scheduledWindow();
    ScheduleTable tmp;
    MessageTable dados;
    ChosenFile chosen;

    static std::filesystem::path settingsFor(SimulatedStore& sim, const TempFolder& folder) {
        const auto settings = folder.path() / "remessa.conf";
        sim.writeSettings(settings);
        return settings;
    }
    static ScriptedWindow scheduledWindow() {
        ScriptedWindow window;
        window.startButton = "Button5";
        window.confirmation = true;
        return window;
    }
    // "Arquivo : Selecionar" with this batch file in the dialog.
    void choose(const std::string& file) {
        script.fileAnswer = folder.write("programada.txt", file);
        SchedulePreparation(script, tmp, chosen).chooseFile();
    }
    // The send as the API user the simulator knows.
    ScheduledSend scheduledSend() {
        return ScheduledSend(store, script, tmp, dados, chosen, [] {
            return ApiCredentials{SimulatedStore::kCelular, SimulatedStore::kSenhaApi};
        });
    }
};

void addRow(ScheduleTable& tmp, std::int32_t qtd, int day) {
    const std::size_t row = tmp.appendRow();
    tmp.setQtd(row, qtd);
    tmp.setDtEnvio(row, ScheduleDate{std::chrono::year{2030}, std::chrono::month{12},
                                     std::chrono::day{static_cast<unsigned>(day)}});
    tmp.setHrEnvio(row, "08:00");
}

TEST_F(ScheduledSendTest, TheChosenFileIsTheCallersAndProgressComesRowByRow) {
    std::string file = "L\r\nOla $par1$\r\n";
    for (int n = 1; n <= 280; ++n) file += "55" + std::to_string(10000 + n) + ";x\r\n";

    SchedulePort& port = script;

    // Nothing chosen: the send does nothing at all.
    ScheduledSend(store, port, tmp, dados, chosen, [] { return ApiCredentials{}; }).run();
    EXPECT_TRUE(script.trace.empty());

    choose(file);
    EXPECT_EQ(chosen.arq_programado, *script.fileAnswer);
    EXPECT_EQ(chosen.qtd_destinos, 280);
    ASSERT_TRUE(chosen.fingerprint);
    EXPECT_EQ(script.captions.front(), "[file] Arquivo : " + script.fileAnswer->string());

    // Rows of 150, 0, 100 and 30: the empty row sends nothing and is passed over.
    addRow(tmp, 150, 25);
    addRow(tmp, 0, 25);
    addRow(tmp, 100, 26);
    addRow(tmp, 30, 27);
    ScheduledSend send = scheduledSend();
    send.run();
    EXPECT_TRUE(send.outcome().allStored());
    EXPECT_EQ(send.outcome().counts.gravado, 280);
    EXPECT_EQ(sim.server.store().calls().size(), 280u);
    // The row of 100 ends with its hundredth: no final submission of its own.
    EXPECT_EQ(script.progress, (std::vector<std::int64_t>{100, 150, 250, 280}));
    EXPECT_EQ(script.messages.back(), design_texts::kScheduledDone);
    EXPECT_FALSE(script.sendAvailable);
}

// A row the store refuses ends the send there: the rows after it are not walked, and the
// outcome says so with the server's own number and class.
TEST_F(ScheduledSendTest, ARefusedRowStopsTheSendWithTheServersNumberAndClass) {
    std::string file = "L\r\nOla $par1$\r\n";
    for (int n = 1; n <= 5; ++n) file += "55" + std::to_string(10000 + n) + ";x\r\n";
    choose(file);
    addRow(tmp, 3, 25);
    addRow(tmp, 2, 26);
    sim.server.faults().failPhone("5510002");
    ScheduledSend send = scheduledSend();
    try {
        send.run();
        ADD_FAILURE() << "a refused row ended without the error box";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(design_texts::notStoredCount(3, 0)), std::string::npos)
            << error.what();
    }
    const SendOutcome& outcome = send.outcome();
    EXPECT_EQ(outcome.stop, SendStop::RowRefused);
    EXPECT_EQ(outcome.last.number, 50000);
    EXPECT_EQ(outcome.last.severity, std::optional<std::int32_t>(16));
    EXPECT_EQ(outcome.counts.gravado, 2);
    EXPECT_EQ(outcome.ending(), SendOutcome::Ending::SomeNotStored);
    EXPECT_EQ(sim.server.store().calls().size(), 2u) << "the second row went out after a refused one";
    EXPECT_TRUE(tmp.isOpen()) << "the schedule is kept when a row was not stored whole";
}

}  // namespace
}  // namespace dispatch::test

namespace dispatch::test {
namespace {

// A row whose recipients are all on the opt-out list sends nothing, yet its recipients
// are dealt with: the progress still reaches the file's count, and the rows after it
// keep their own recipients.
TEST_F(ScheduledSendTest, ARowOfListedRecipientsOnlyStillCountsInTheProgress) {
    std::string file = "L\r\nOla $par1$\r\n";
    std::string list;
    for (int n = 1; n <= 9; ++n) {
        const std::string phone = "55119876500" + std::to_string(10 + n);
        file += phone + ";x\r\n";
        if (n >= 3 && n <= 5) list += phone.substr(2) + "\n";  // the whole second row
    }
    std::filesystem::create_directories(folder.path() / "data" / "remessa");
    const auto listPath = folder.write("data/remessa/bloqueados.txt", list);
    ASSERT_EQ(::chmod(listPath.c_str(), 0600), 0);

    choose(file);
    addRow(tmp, 2, 25);
    addRow(tmp, 3, 26);
    addRow(tmp, 4, 27);
    ScheduledSend send = scheduledSend();
    send.run();

    EXPECT_EQ(send.outcome().counts.gravado, 6);
    EXPECT_EQ(send.outcome().counts.bloqueado, 3);
    EXPECT_TRUE(send.outcome().allStored());
    EXPECT_EQ(script.progress, (std::vector<std::int64_t>{2, 5, 9}));
    const auto calls = sim.server.store().calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].sendAt, "2030/12/25 08:00");
    EXPECT_EQ(calls[2].phone, "5511987650016");
    EXPECT_EQ(calls[2].sendAt, "2030/12/27 08:00");
    EXPECT_EQ(std::count(script.log.begin(), script.log.end(),
                         std::string(design_texts::kWritingFinal) + "as 2030/12/26 08:00"),
              0)
        << "a row with nothing to send submits nothing";
    EXPECT_EQ(script.messages.back(), std::string(design_texts::kScheduledDone) + "\r\n3 na lista de bloqueio");
}

}  // namespace
}  // namespace dispatch::test
