// The instant send against a scripted window and the simulated message store:
// what it logs, in which order, and the state each way out leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "ScopedEnvironment.h"
#include "ScriptedWindow.h"
#include "SimulatedStore.h"
#include "TempFolder.h"
#include "batch/FileError.h"
#include "dispatch/InstantSend.h"
#include "gateway/DatabaseError.h"
#include "gateway/MessageStore.h"

namespace dispatch::test {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::SimulatedStore;
using testing_support::TempFolder;

// Runs InstantSend from end to end, with a scripted window in the operator's place and a simulated
// server behind the real MessageStore, then compares what the two recorded. A test sets the
// window's file answer first, lets the send run, and afterwards reads the window's trace, log and
// boxes and the server's calls. click() builds a new InstantSend over the same store and window
// each time, so a connection or log line left by one click is there for the next. Tests that need
// outcome() build the send themselves, because click() lets it go with its scope.
class InstantSendTest : public ::testing::Test {
protected:
    SimulatedStore sim;
    // Declared ahead of dataHome and settings because both take their path from it in their
    // initialisers, and members are built in declaration order.
    TempFolder folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").string()};
    std::filesystem::path settings = folder.path() / "remessa.conf";
    // Optional so that building it can wait until SetUp has written the settings file it is given.
    // Being declared after sim and folder, it is also destroyed before them.
    std::optional<gateway::MessageStore> store;
    ScriptedWindow window;
    // Handed out only when the send calls back for it, so a test may change it up to the click.
    ApiCredentials typed{SimulatedStore::kCelular, SimulatedStore::kSenhaApi};

    void SetUp() override {
        sim.writeSettings(settings);
        store.emplace(settings);
    }

    // The click; the credentials are read where the send asks for them, and noted in the trace.
    void click() {
        InstantSend send(*store, window, [this] {
            // The marker shares the trace with the log lines and button changes, which lets a test
            // check when the credentials are asked for: after the connection and after Button1
            // goes off.
            window.trace.push_back("[credentials]");
            return typed;
        });
        send.run();
    }
};

TEST_F(InstantSendTest, LogsEveryStepInOrderAndReportsTheCount) {
    // Seven lines in the file, of which three are blank or hold only a tab and a space. Those are
    // neither logged nor counted, so the four others are numbered 1 to 4. The third field of the
    // last recipient has no place in the template, which names only $par1$, and does not reach the
    // message.
    const auto file =
        folder.write("remessa.txt", "\r\n  Layout A \r\nOla $par1$!\r\n\t \r\n5511;Bia\r\n\r\n5512;Caio;x\r\n");
    window.fileAnswer = file;

    click();

    const std::vector<std::string> expected = {
        design_texts::kConnected,
        "[Button1 off]",
        "[credentials]",
        std::string(design_texts::kIdentified) + "Ana Operadora",
        "Abrindo arquivo : " + file.string(),
        "Analisando linha : (1)   Layout A ",
        "Analisando linha : (2) Ola $par1$!",
        "Analisando linha : (3) 5511;Bia",
        "Analisando linha : (4) 5512;Caio;x",
        design_texts::kWritingFinal,
        "Entrega : 2 gravado(s), 0 nao gravado(s), 0 incerto(s)",
        "Relatorio de entrega : {report}",
        "[box] " + std::string(design_texts::kInstantDone) + "2 registros",
    };
    // Must stop the test on a mismatch: the lines below index the trace by the expected size, and
    // a shorter trace would be read out of bounds.
    ASSERT_EQ(window.trace.size(), expected.size());
    // Second from the end, just before the box. The report's file name differs from run to run, so
    // its folder and its ending are checked here and the line is then replaced by the placeholder,
    // leaving the whole trace comparable in one step.
    const std::string reportLine = window.trace[expected.size() - 2];
    const std::string reportPrefix =
        "Relatorio de entrega : " + (folder.path() / "data" / "remessa" / "entregas").string() + "/";
    EXPECT_TRUE(reportLine.starts_with(reportPrefix) && reportLine.ends_with("-remessa.csv")) << reportLine;
    window.trace[expected.size() - 2] = "Relatorio de entrega : {report}";
    EXPECT_EQ(window.trace, expected);
    EXPECT_EQ(window.fileDialogs, 1);
    EXPECT_FALSE(store->isConnected());
    EXPECT_FALSE(window.sendAvailable);
    EXPECT_EQ(window.progress, (std::vector<std::int64_t>{1, 2}));  // each recipient as it is read

    const auto calls = sim.server.store().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].customerCode, SimulatedStore::kCodigoCliente);
    EXPECT_EQ(calls[0].userCode, SimulatedStore::kCodigo);
    EXPECT_EQ(calls[0].sendAt, "0");
    EXPECT_EQ(calls[0].message, "Ola Bia!");
    EXPECT_EQ(calls[0].phone, "5511");
    // The label keeps its own spaces: the two in front of "Layout A" follow the one after the
    // colon, and the trailing one stays.
    EXPECT_EQ(calls[0].arg11, "API LAYOUT 2 :   Layout A ");
    EXPECT_EQ(calls[1].message, "Ola Caio!");
    EXPECT_EQ(calls[1].phone, "5512");
}

TEST_F(InstantSendTest, SubmitsAtEveryHundredthLineAndLogsBeforeEachSubmission) {
    std::string content = "L\nT $par1$\n";
    for (int line = 3; line <= 205; ++line) content += std::to_string(line) + ";p\n";
    window.fileAnswer = folder.write("remessa.txt", content);
    std::vector<std::size_t> storedAtLogLine;
    // Runs while the line is being logged, so the count is the store's state at that moment.
    // Counting after the click would give 203 for all three lines.
    window.onLogLine = [&](const std::string& message) {
        if (message.starts_with("Gravando")) storedAtLogLine.push_back(sim.server.store().calls().size());
    };

    click();

    std::vector<std::string> submissions;
    for (const auto& line : window.log)
        if (line.starts_with("Gravando")) submissions.push_back(line);
    EXPECT_EQ(submissions,
              (std::vector<std::string>{"Gravando em 100", "Gravando em 200", design_texts::kWritingFinal}));
    // Each line comes before its own submission: nothing of it is stored yet.
    EXPECT_EQ(storedAtLogLine, (std::vector<std::size_t>{0, 98, 198}));
    EXPECT_EQ(sim.server.store().calls().size(), 203u);
    EXPECT_EQ(window.messages, std::vector<std::string>{std::string(design_texts::kInstantDone) + "203 registros"});
}

// Every way out of a click, and what it leaves behind.
struct WayOut {
    const char* name;
    bool fileChosen;
    std::optional<std::string> fileContent;  // nullopt: the chosen name does not exist
    // Differs from wrongApiPassword in how far the send gets. Here there is no connection and
    // Button1 is never touched; with a wrong API password the connection is made and Button1 goes
    // off before the user is turned down.
    bool loginRefused;                       // the store refuses the tool's own login
    bool wrongApiPassword;
    bool storeRejectsFirstMessage;
    // What follows.
    std::string lastLogLine;  // "" when nothing is logged; "{file}" stands for "Abrindo arquivo : " + path
    bool button1Enabled;
    // Needed beside the final state, which cannot tell a button never touched from one switched
    // off and on again: "connection refused" and "user not identified" both end enabled, but only
    // the second ever had it off.
    bool button1EverDisabled;
    // True only for the missing file, where the exception leaves run() with the connection still
    // open.
    bool connected;
    std::string escapes;  // "", "file" or "database"
    std::vector<std::string> boxes;
    std::size_t stored;
};

TEST_F(InstantSendTest, EachWayOutLeavesItsState) {
    const std::string oneRecipient = "L\nT\n5511;a\n";
    const std::vector<WayOut> cases = {
        {"dialog cancelled", false, oneRecipient, false, false, false, "", true, false, false, "", {}, 0},
        {"connection refused",
         true,
         oneRecipient,
         true,
         false,
         false,
         "Motivo : Login failed for user 'remessa'. / Unable to connect to data source",
         true,
         false,
         false,
         "",
         {},
         0},
        {"user not identified",
         true,
         oneRecipient,
         false,
         true,
         false,
         design_texts::kUserNotFound,
         true,
         true,
         false,
         "",
         {},
         0},
        {"file missing", true, std::nullopt, false, false, false, "{file}", false, true, true, "file", {}, 0},
        {"only label and template",
         true,
         "L\n\nT\n",
         false,
         false,
         false,
         "Analisando linha : (2) T",
         false,
         true,
         false,
         "",
         {},
         0},
        // Refused once, it is stored by its one retry on its own.
        {"final submission refused once",
         true,
         oneRecipient,
         false,
         false,
         true,
         design_texts::kWritingFinal,
         false,
         true,
         false,
         "",
         {std::string(design_texts::kInstantDone) + "1 registros"},
         1},
        {"done",
         true,
         oneRecipient,
         false,
         false,
         false,
         design_texts::kWritingFinal,
         false,
         true,
         false,
         "",
         {std::string(design_texts::kInstantDone) + "1 registros"},
         1},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store, folder and window for each case, so that stored calls, log and button state
        // start from nothing and the expected counts are absolute.
        SimulatedStore caseSim;
        TempFolder caseFolder;
        const ScopedEnvironment caseDataHome{"XDG_DATA_HOME", (caseFolder.path() / "data").string()};
        const auto caseSettings = caseFolder.path() / "remessa.conf";
        // A refused login is produced by writing a wrong password into the settings, so the
        // refusal comes from the simulated server itself during the connection.
        caseSim.writeSettings(caseSettings, c.loginRefused ? "not-the-password" : SimulatedStore::kLoginPassword);
        gateway::MessageStore caseStore(caseSettings);
        ScriptedWindow caseWindow;
        const auto file = caseFolder.path() / "remessa.txt";
        // With no content the path is still given as the dialog's answer but nothing exists there,
        // which is what makes the read fail.
        if (c.fileContent) caseFolder.write("remessa.txt", *c.fileContent);
        if (c.fileChosen) caseWindow.fileAnswer = file;
        if (c.storeRejectsFirstMessage)
            caseSim.server.faults().failCall(1,
                                             sim::ServerMessage{50001, 1, 16, "Mensagem recusada pelo teste", "", 1});
        const ApiCredentials credentials{SimulatedStore::kCelular,
                                         c.wrongApiPassword ? "errada" : SimulatedStore::kSenhaApi};

        std::string escaped;
        std::string escapedText;
        // Declared outside the try block because outcome() is read further down even when run()
        // has thrown.
        InstantSend send(caseStore, caseWindow, [&] { return credentials; });
        try {
            send.run();
        } catch (const batch::FileError& error) {
            escaped = "file";
            escapedText = error.what();
        } catch (const gateway::DatabaseError& error) {
            escaped = "database";
            escapedText = error.what();
        }

        std::string expectedLast = c.lastLogLine == "{file}" ? "Abrindo arquivo : " + file.string() : c.lastLogLine;
        // A send that read its file ends its log with the two report lines.
        std::vector<std::string> sendLog = caseWindow.log;
        // Also true for the missing file, despite the name: a send whose file could not be opened
        // still has to log the two report lines. They are cut off so that lastLogLine can name the
        // last step before them.
        const bool fileOpened = !sendLog.empty() && c.fileChosen && !c.loginRefused && !c.wrongApiPassword;
        if (fileOpened) {
            ASSERT_GE(sendLog.size(), 2u);
            EXPECT_TRUE(sendLog.back().starts_with("Relatorio de entrega : ")) << sendLog.back();
            EXPECT_TRUE(sendLog[sendLog.size() - 2].starts_with("Entrega : ")) << sendLog[sendLog.size() - 2];
            sendLog.resize(sendLog.size() - 2);
        }
        EXPECT_EQ(sendLog.empty() ? "" : sendLog.back(), expectedLast);
        EXPECT_EQ(caseWindow.sendAvailable, c.button1Enabled);
        bool everDisabled = false;
        for (const auto& step : caseWindow.trace) everDisabled = everDisabled || step == "[Button1 off]";
        EXPECT_EQ(everDisabled, c.button1EverDisabled);
        EXPECT_EQ(caseStore.isConnected(), c.connected);
        EXPECT_EQ(escaped, c.escapes);
        if (escaped == "database") {
            EXPECT_NE(escapedText.find("Mensagem recusada pelo teste"), std::string::npos);
        }
        EXPECT_EQ(caseWindow.messages, c.boxes);
        EXPECT_EQ(caseSim.server.store().calls().size(), c.stored);
        // The file's failure is in the outcome with the system's own code, not only in words.
        EXPECT_EQ(send.outcome().stop, escaped == "file" ? SendStop::ReadFailed : SendStop::None);
        EXPECT_EQ(send.outcome().fileError,
                  escaped == "file" ? std::make_error_code(std::errc::no_such_file_or_directory) : std::error_code());
    }
}

// The first click ends in the missing-file exception, with the connection open and Button1 off.
// The second uses the same store object and must still log the connected line first, send its one
// message and disconnect.
TEST_F(InstantSendTest, AConnectionLeftOpenByAnAbortedSendIsTakenUpByTheNextOne) {
    window.fileAnswer = folder.path() / "missing.txt";
    EXPECT_THROW(click(), batch::FileError);
    ASSERT_TRUE(store->isConnected());

    window.fileAnswer = folder.write("remessa.txt", "L\nT\n5511;a\n");
    // Without this, front() would be the connected line of the first click and prove nothing about
    // the second.
    window.log.clear();
    click();
    EXPECT_EQ(window.log.front(), design_texts::kConnected);
    EXPECT_FALSE(store->isConnected());
    EXPECT_EQ(sim.server.store().calls().size(), 1u);
}

// A file whose bytes change who gets what is asked about; only Sim sends it.
TEST_F(InstantSendTest, AFileThatJoinsOrCutsLinesIsAskedAboutAndNaoSendsNothing) {
    const struct {
        const char* name;
        // The text with a NUL is built with an explicit length, since a plain literal would end at
        // the NUL. Its 39 bytes stop right after "5513", so that last line has no line end; a
        // change to the text needs a new count.
        std::string file;
        // Accented letters are single bytes written as hex escapes. The literal is split before
        // "cio" because c is a hex digit and would be taken into the escape. The 12 bytes in the
        // Ctrl-Z question are the CR LF after it plus "5512;Bia" and its own CR LF. With two
        // problems, only the first is described.
        std::string question;
    } cases[] = {
        {"lone CR joining two recipients", "L\r\nOla $par1$\r\n5511;Ana\r5512;Bia\r\n5513;Caio\r\n",
         "O arquivo tem 1 problema(s) que mudam as mensagens (linha 3: 1 CR sem LF: o texto em volta \xE9 lido como "
         "uma linha s\xF3). Enviar mesmo assim ?"},
        {"Ctrl-Z before the last line", std::string("L\r\nOla $par1$\r\n5511;Ana\r\n\x1A\r\n5512;Bia\r\n"),
         "O arquivo tem 1 problema(s) que mudam as mensagens (um Ctrl-Z no in\xED"
         "cio de uma linha encerra a leitura: "
         "12 bytes depois dele n\xE3o ser\xE3o enviados). Enviar mesmo assim ?"},
        {"NUL bytes, and a lone CR", std::string("L\r\nOla $par1$\r\n5511;A\0na\r\n5512;Bia\r5513\r\n", 39),
         "O arquivo tem 2 problema(s) que mudam as mensagens (linha 3: 1 byte(s) NUL). Enviar mesmo assim ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether the operator answers Sim. It hides the fixture's member of the same name, hence
        // this->sim for the simulated store inside the loop.
        for (const bool sim : {false, true}) {
            // The store is shared by every case and answer, so what this click sent is the
            // difference from this count.
            const std::size_t before = this->sim.server.store().calls().size();
            // A new window drops the questions and log of the previous round; the checks below
            // expect exactly one question and, after Nao, an empty log.
            window = ScriptedWindow{};
            window.fileAnswer = folder.write("remessa.txt", c.file);
            window.simNaoAnswers = {sim};
            try {
                click();
            } catch (const std::exception&) {
                // a NUL byte is refused by the server: the error box
            }
            ASSERT_EQ(window.questions, std::vector<std::string>{c.question});
            const std::size_t sent = this->sim.server.store().calls().size() - before;
            if (!sim) {
                EXPECT_EQ(sent, 0u);
                EXPECT_TRUE(window.log.empty()) << "not even a connection";
            } else {
                EXPECT_GT(sent, 0u);
            }
        }
    }
}

// A stop asked for mid-send: the round trip under way finishes, nothing more goes out,
// and every recipient kept back says so in the report.
TEST_F(InstantSendTest, AStopAskedForLetsNothingMoreGoOutAndNamesWhatItKeptBack) {
    std::string file = "L\r\nOla $par1$\r\n";
    // Recipient n stands on line n + 2 with phone 55 followed by 1000 + n.
    for (int n = 1; n <= 450; ++n) file += "55" + std::to_string(1000 + n) + ";x\r\n";
    window.fileAnswer = folder.write("remessa.txt", file);
    window.onLogLine = [this](const std::string& line) {
        if (line == "Gravando em 200") window.stopAsked = true;
    };
    InstantSend send(*store, window, [this] { return typed; });
    EXPECT_THROW(send.run(), std::runtime_error);  // the error box: not everything stored
    const SendOutcome& outcome = send.outcome();
    EXPECT_TRUE(outcome.interrupted());
    EXPECT_EQ(outcome.counts.gravado, 98);  // the first submission only
    EXPECT_EQ(outcome.counts.naoGravado, 450 - 98);
    EXPECT_EQ(sim.server.store().calls().size(), 98u);
    ASSERT_TRUE(outcome.report);
    std::ifstream csv(*outcome.report, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(csv), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("\r\n101;551099;0;nao_gravado;nao enviado (interrompido)\r\n"), std::string::npos) << text;
    EXPECT_NE(std::find(window.log.begin(), window.log.end(), "Remessa interrompida : nada mais sera enviado"),
              window.log.end());
}

}  // namespace
}  // namespace dispatch::test
