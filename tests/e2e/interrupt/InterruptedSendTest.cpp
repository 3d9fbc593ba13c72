// A send stopped from outside, against the real remessa-cli and the simulator
// executable: whatever stops it, the report (at once, or at the next start) tells
// the truth about the store, and sending its pendentes completes the store once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "InterruptRig.h"
#include "ReportFiles.h"
#include "SimProcess.h"
#include "TempFolder.h"

namespace {

using namespace interrupt_test;

// An exitCode of 0 or more means the program caught the signal and must have its report ready at
// exit; -1 means only the journal can be there.
struct StopCase {
    const char* name;
    int signal;    // 0: the reader of its output goes away
    int exitCode;  // -1: ended by the signal itself
};

TEST(InterruptedSend, EveryWayOfStoppingLeavesAReportThatTellsTheTruth) {
    const StopCase cases[] = {
        {"SIGTERM (logout, shutdown)", SIGTERM, 128 + SIGTERM},
        {"SIGINT (Ctrl-C)", SIGINT, 128 + SIGINT},
        {"SIGHUP (terminal closed)", SIGHUP, 128 + SIGHUP},
        {"SIGKILL", SIGKILL, -1},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const auto batch = rig.folder.write("remessa.txt", batchOf(kRecipients));
        auto send = rig.enviar(batch);
        ASSERT_TRUE(send->readUntil(std::string(design_texts::kWritingAt) + "5000"));
        send->signal(c.signal);
        const Exit exit = send->wait();
        const std::string err = readText(rig.folder.path() / "enviar.err");
        if (c.exitCode >= 0) {
            EXPECT_EQ(exit.code, c.exitCode) << err;
            EXPECT_EQ(rig.files(".csv").size(), 1u) << "the report is written before it ends";
        } else {
            EXPECT_EQ(exit.signal, c.signal);
            EXPECT_EQ(rig.files(".jornal").size(), 1u);
            const std::string notice = rig.nextStart(batch);
            EXPECT_NE(notice.find(std::string("A remessa remessa.txt") + design_texts::kWasInterruptedSeeReport +
                                  rig.entregas().string() + "/"),
                      std::string::npos)
                << notice;
        }
        expectTruthfulReport(rig, batch);
    }
}

TEST(InterruptedSend, AClosedOutputNeverEndsTheSend) {
    Rig rig;
    const auto batch = rig.folder.write("remessa.txt", batchOf(2000));
    auto send = rig.enviar(batch);
    ASSERT_TRUE(send->readUntil(std::string(design_texts::kWritingAt) + "500"));
    send->closeOutput();
    EXPECT_EQ(send->wait().code, 0) << readText(rig.folder.path() / "enviar.err");
    EXPECT_EQ(rig.storedPhones().size(), 2000u);
    EXPECT_EQ(rig.files(".csv").size(), 1u);
    EXPECT_TRUE(rig.files(".jornal").empty());
}

TEST(InterruptedSend, NothingIsSentWithoutAPlaceForTheReport) {
    Rig rig;
    rig.folder.write("not-a-folder", "x");
    rig.dataHome = rig.folder.path() / "not-a-folder";  // a file where the data folder must go
    const auto batch = rig.folder.write("remessa.txt", batchOf(10));
    auto send = rig.enviar(batch);
    EXPECT_EQ(send->wait().code, 2);
    const std::string err = readText(rig.folder.path() / "enviar.err");
    EXPECT_NE(err.find(design_texts::kNoReportPlace), std::string::npos) << err;
    EXPECT_TRUE(rig.storedPhones().empty());
}

TEST(InterruptedSend, AFileSizeLimitStopsTheSendAsAFullDiskAndLeavesNoFileCutUnderItsName) {
    Rig rig;
    const auto batch = rig.folder.write("remessa.txt", batchOf(kRecipients));
    // `ulimit -f` in KiB: room for the send's copy of the batch file, part of the journal
    // only, and none of the report.
    auto send = rig.enviar(batch, static_cast<long>(std::filesystem::file_size(batch) / 1024) + 4);
    const Exit exit = send->wait();
    const std::string err = readText(rig.folder.path() / "enviar.err");
    EXPECT_EQ(exit.signal, 0) << "ended by SIGXFSZ";
    EXPECT_EQ(exit.code, 1) << err;
    EXPECT_NE(err.find(design_texts::kReportNotWritten), std::string::npos) << err;
    EXPECT_TRUE(rig.files(".csv").empty());
    EXPECT_TRUE(rig.files(".parcial").empty());
    ASSERT_EQ(rig.files(".jornal").size(), 1u);
    EXPECT_NE(err.find(rig.files(".jornal").front().string()), std::string::npos) << err;
    const auto stored = rig.storedPhones().size();
    EXPECT_GT(stored, 0u);
    EXPECT_LT(stored, static_cast<std::size_t>(kRecipients));

    // With room again, the next start makes the report from the journal.
    EXPECT_NE(rig.nextStart(batch).find(design_texts::kWasInterrupted), std::string::npos);
    expectTruthfulReport(rig, batch);
}

// Two stops pending at once (the process held with SIGSTOP meanwhile): the first asks
// for the orderly stop, the second ends the process by itself; the journal covers it.
TEST(InterruptedSend, ASecondSignalEndsTheProgramAtOnce) {
    Rig rig;
    const auto batch = rig.folder.write("remessa.txt", batchOf(kRecipients));
    auto send = rig.enviar(batch);
    ASSERT_TRUE(send->readUntil(std::string(design_texts::kWritingAt) + "5000"));
    send->signal(SIGSTOP);
    send->signal(SIGTERM);
    send->signal(SIGINT);
    send->signal(SIGCONT);
    const Exit exit = send->wait();
    EXPECT_TRUE(exit.signal == SIGTERM || exit.signal == SIGINT)
        << "exit code " << exit.code << ", signal " << exit.signal << ": "
        << readText(rig.folder.path() / "enviar.err");
    EXPECT_TRUE(rig.files(".csv").empty());
    ASSERT_EQ(rig.files(".jornal").size(), 1u);
    EXPECT_NE(rig.nextStart(batch).find(design_texts::kWasInterrupted), std::string::npos);
    expectTruthfulReport(rig, batch);
}

// Whether the process has its own handler for the signal yet (it is ready for it).
bool catches(pid_t pid, int signal) {
    // SigCgt is a hexadecimal mask in which signal n is bit n - 1: SIGTERM, 15, is bit 14, or
    // 0x4000. If the process is gone the file does not open and the answer is false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

TEST(InterruptedWindow, SigtermClosesTheWindowAsSairDoesAndItsStateIsSaved) {
    TempFolder folder;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(REMESSA_WINDOW, REMESSA_WINDOW, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits up to about 10 seconds, 1000 tries of 10 ms. A SIGTERM sent before the handler is in
    // place would end the process by default and save no state.
    for (int tries = 0; tries < 1000 && !catches(pid, SIGTERM); ++tries) ::usleep(10000);
    ASSERT_TRUE(catches(pid, SIGTERM));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string state = readText(folder.path() / "config" / "remessa" / "remessa.INI");
    EXPECT_NE(state.find("[TForm1]"), std::string::npos) << state;
}

TEST(InterruptedSend, AFileWithALoneCrIsRefusedUnlessSentAnyway) {
    Rig rig;
    const auto batch = rig.folder.write("remessa.txt", "Layout\r\nOla $par1$\r\n5511;a\r5512;b\r\n");
    CliProcess refused({"enviar", batch.string(), "--login", kLogin}, rig.env(), rig.folder.path() / "refused.err");
    EXPECT_EQ(refused.wait().code, 2);
    EXPECT_NE(readText(rig.folder.path() / "refused.err")
                  .find("O arquivo tem 1 problema(s) que mudam as mensagens (linha 3: 1 CR sem LF: o texto em volta "
                        "\xC3\xA9 lido como uma linha s\xC3\xB3). Enviar mesmo assim ?"),
              std::string::npos);
    EXPECT_TRUE(rig.storedPhones().empty());
    // Same file and same store, which the refused run left empty, so the count below belongs to
    // this run alone.
    CliProcess anyway({"enviar", batch.string(), "--login", kLogin, "--enviar-mesmo-assim"}, rig.env(),
                      rig.folder.path() / "anyway.err");
    EXPECT_EQ(anyway.wait().code, 0) << readText(rig.folder.path() / "anyway.err");
    EXPECT_EQ(rig.storedPhones().size(), 1u);  // the two lines are read as one
}

// Batches on the session: SET LOCK_TIMEOUT, the API user query, then the submissions.
// A link that breaks under a submission is told in the operator's words around the
// driver's, on standard error and in the report's detalhe of every incerto row.
TEST(InterruptedSend, ALostLinkIsToldInWordsAndIsNoSuccess) {
    const struct {
        const char* name;
        std::vector<std::string> faults;
        int recipients;
        int naoGravado;
        int incerto;
        int gravado;
    } cases[] = {
        {"the reply of a committed batch lost", {"--drop-after-commit", "3"}, 5, 0, 5, 0},
        {"the store gone in mid-send", {"--exit-after-calls", "120"}, 250, 52, 100, 98},
    };
    const std::string words = design_texts::kLinkLost;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.faults);
        const auto batch = rig.folder.write("remessa.txt", batchOf(c.recipients));
        auto send = rig.enviar(batch);
        const Exit exit = send->wait();
        const std::string err = readText(rig.folder.path() / "enviar.err");
        EXPECT_EQ(exit.code, 1) << err;
        EXPECT_NE(err.find("remessa-cli: " + words), std::string::npos) << err;
        EXPECT_NE(err.find(design_texts::notStoredCount(c.naoGravado, c.incerto)), std::string::npos) << err;
        EXPECT_EQ(err.find("Unknown error"), std::string::npos) << err;
        EXPECT_EQ(err.find("remessa-cli: Unexpected"), std::string::npos) << err;
        EXPECT_EQ(err.find(design_texts::kInstantDone), std::string::npos) << err;

        ASSERT_EQ(rig.files(".csv").size(), 1u);
        int gravado = 0;
        int incerto = 0;
        const auto stored = rig.storedPhones();
        for (const auto& row : testing_support::reportRows(rig.files(".csv").front())) {
            if (row[3] == "gravado") {
                ++gravado;
                EXPECT_EQ(stored.count(row[1]), 1u) << row[1];
            }
            if (row[3] == "incerto") {
                ++incerto;
                EXPECT_TRUE(row[4].starts_with(words) && row[4].ends_with(")") && row[4].size() > words.size() + 1)
                    << row[4];
            }
            if (row[3] == "nao_gravado") {
                EXPECT_EQ(row[4], design_texts::kNotSent);
                EXPECT_EQ(stored.count(row[1]), 0u) << row[1];
            }
        }
        EXPECT_EQ(gravado, c.gravado);
        EXPECT_GT(incerto, 0);
    }
}

}  // namespace
