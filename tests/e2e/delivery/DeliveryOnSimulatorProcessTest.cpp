// The instant send against the real simulator executable and its fault options:
// what the report names is what the store kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "DesignTexts.h"
#include "ReportFiles.h"
#include "ScriptedWindow.h"
#include "SimProcess.h"
#include "TempFolder.h"
#include "dispatch/InstantSend.h"
#include "gateway/DatabaseError.h"
#include "gateway/MessageStore.h"

namespace {

using dispatch::test::ScriptedWindow;
using testing_support::TempFolder;

// Sends a 250-recipient file through InstantSend to a simulator process started with one fault
// option, then compares the delivery report with the store. Each case has its own folder,
// simulator and settings. The send has to end in an error that points to the report; after that
// the connection is closed, the simulator object destroyed and the store dumped. The counts are
// checked first, then each phone's situacao against its rows in the dump.
constexpr int kRecipients = 250;
constexpr int kPhoneField = 9;  // of a --dump row

// For example, 150 gives 5511910000150. The fixed base keeps eight digits after the prefix, so the
// phones are distinct and equally long.
std::string phoneOf(int n) {
    return "55119" + std::to_string(10000000 + n);
}

struct Case {
    const char* name;
    std::vector<std::string> faults;
    int stored;  // calls the store kept
    int gravado, naoGravado, incerto;
    // How the send ended, and the number of the server's last refusal (0: none).
    dispatch::SendStop stop;
    std::int32_t refusedWith;
};

// The report's situacao per telefone (no field of this file needs quoting).
std::map<std::string, std::string> situacoes(const std::string& reportPath) {
    // A phone reported twice would take one entry, so the size check against kRecipients also
    // catches duplicates.
    std::map<std::string, std::string> out;
    for (const auto& f : testing_support::reportRows(reportPath)) out[f[1]] = f[3];
    return out;
}

TEST(DeliveryOnSimulatorProcess, TheReportMatchesWhatTheStoreKeptUnderEachFault) {
    // Batches on the session: SET LOCK_TIMEOUT, the API user query, then the
    // submissions of recipients 1-98, 99-198 and 199-250.
    const std::vector<Case> cases = {
        {"--fail-phone", {"--fail-phone", phoneOf(150)}, 249, 249, 1, 0, dispatch::SendStop::None, 50000},
        {"--drop-after-commit", {"--drop-after-commit", "4"}, 198, 98, 52, 100, dispatch::SendStop::LinkLost, 0},
        {"--exit-after-calls", {"--exit-after-calls", "120"}, 98, 98, 52, 100, dispatch::SendStop::LinkLost, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ::setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
        const auto store = folder.path() / "store.sqlite";
        std::vector<std::string> args{"--store",    store.string(), "--login",    "remessa:s3cr3t",
                                      "--database", "mensageria",   "--api-user", "11999990000:api-senha:7:12:Ana"};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        auto sim = std::make_unique<simtest::SimProcess>(args, folder.path() / "simulator.log");

        const auto settings = folder.write("remessa.conf",
                                           "db.Server=127.0.0.1\ndb.Port=" + std::to_string(sim->port()) +
                                               "\ndb.Database=mensageria\ndb.Username=remessa\ndb.Password=s3cr3t\n",
                                           0600);
        std::string file = "Layout\r\nOla $par1$\r\n";
        for (int n = 1; n <= kRecipients; ++n) file += phoneOf(n) + ";Nome " + std::to_string(n) + "\r\n";
        ScriptedWindow window;
        window.fileAnswer = folder.write("remessa.txt", file);
        gateway::MessageStore messageStore(settings);

        bool failed = false;
        std::string box;
        dispatch::InstantSend send(messageStore, window, [] {
            return dispatch::ApiCredentials{"11999990000", "api-senha"};
        });
        try {
            send.run();
        } catch (const std::runtime_error& error) {
            box = error.what();
            failed = box.find(design_texts::kCheckTheReport) != std::string::npos;
        }
        EXPECT_TRUE(failed);  // every case leaves something not stored
        // The outcome keeps what the server said, as it numbered and classed it.
        const dispatch::SendOutcome& outcome = send.outcome();
        EXPECT_EQ(outcome.stop, c.stop);
        EXPECT_EQ(outcome.last.number, c.refusedWith);
        EXPECT_EQ(outcome.last.severity, c.refusedWith ? std::optional<std::int32_t>(16) : std::nullopt);
        EXPECT_EQ(outcome.ending(), dispatch::SendOutcome::Ending::SomeNotStored);
        messageStore.DisconnectMessageStore();
        sim.reset();

        const auto rows = simtest::dumpStore(store);
        EXPECT_EQ(static_cast<int>(rows.size()), c.stored);
        std::map<std::string, int> inStore;
        for (const auto& row : rows) ++inStore[row.at(kPhoneField)];

        // Every case leaves a recipient nao_gravado: the file to send next closes the log and is in the box.
        ASSERT_GE(window.log.size(), 3u);
        const std::string pendentesLine = window.log.back();
        ASSERT_TRUE(pendentesLine.starts_with(design_texts::kPendentesAt)) << pendentesLine;
        EXPECT_TRUE(std::filesystem::exists(pendentesLine.substr(std::strlen(design_texts::kPendentesAt))));
        EXPECT_NE(box.find("\r\n" + pendentesLine + "\r\n"), std::string::npos) << box;
        // Only incerto rows need the look into the store before a resend.
        EXPECT_EQ(box.ends_with(std::string("\r\n") + design_texts::kIncertoAdvice), c.incerto > 0) << box;
        window.log.pop_back();
        const std::string reportLine = window.log.back();
        ASSERT_TRUE(reportLine.starts_with(design_texts::kReportAt)) << reportLine;
        EXPECT_EQ(window.log[window.log.size() - 2], design_texts::deliveryCounts(c.gravado, c.naoGravado, c.incerto));
        const auto report = situacoes(reportLine.substr(std::strlen(design_texts::kReportAt)));
        ASSERT_EQ(static_cast<int>(report.size()), kRecipients);
        for (const auto& [phone, situacao] : report) {
            EXPECT_LE(inStore[phone], 1) << phone;
            if (situacao == "gravado") {
                EXPECT_EQ(inStore[phone], 1) << phone;
            } else if (situacao == "nao_gravado") {
                EXPECT_EQ(inStore[phone], 0) << phone;
            }
        }
    }
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
