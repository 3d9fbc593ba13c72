// What the next start makes of a killed send whose journal or batch file was damaged
// or changed afterwards, and the guards against sending one file twice, against the
// real remessa-cli and the simulator executable. Every store is checked against its
// report, then completed by sending the pendentes: no duplicate, every recipient named.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DesignTexts.h"
#include "InterruptRig.h"
#include "PseudoTerminal.h"

namespace {

using namespace interrupt_test;
using cli_e2e::PseudoTerminal;

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Killed with SIGKILL a quarter of the way through: its journal and copy stay behind.
std::filesystem::path killMidSend(Rig& rig, const std::filesystem::path& batch) {
    auto send = rig.enviar(batch);
    EXPECT_TRUE(send->readUntil(std::string(design_texts::kWritingAt) + "5000"));
    send->signal(SIGKILL);
    EXPECT_EQ(send->wait().signal, SIGKILL);
    const auto journals = rig.files(".jornal");
    EXPECT_EQ(journals.size(), 1u);
    EXPECT_EQ(rig.files(".remessa").size(), 1u) << "the send's copy of its batch file";
    return journals.empty() ? std::filesystem::path() : journals.front();
}

struct DamageCase {
    const char* name;
    std::function<std::string(std::string)> damage;
    bool headerLost;
};

TEST(RecoveryAfterAKill, ADamagedJournalIsKeptAndNoRecipientIsLostOrSentTwice) {
    const DamageCase cases[] = {
        {"cut to 0 bytes", [](std::string) { return std::string(); }, true},
        {"cut to 20 bytes", [](std::string j) { return j.substr(0, 20); }, true},
        {"random bytes",
         [](std::string j) {
             std::mt19937 random(29);
             for (char& c : j) c = static_cast<char>(random());
             return j;
         },
         true},
        {"one byte flipped half way",
         [](std::string j) {
             j[j.size() / 2] ^= 0x10;
             return j;
         },
         false},
        {"cut to half", [](std::string j) { return j.substr(0, j.size() / 2); }, false},
        {"the last 7 bytes cut", [](std::string j) { return j.substr(0, j.size() - 7); }, false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const auto batch = rig.folder.write("remessa.txt", batchOf(kRecipients));
        const auto journal = killMidSend(rig, batch);
        ASSERT_FALSE(journal.empty());
        writeBytes(journal, c.damage(readText(journal)));
        const std::string notice = rig.nextStart(batch);
        auto kept = journal;
        kept += ".danificado";
        EXPECT_TRUE(std::filesystem::exists(kept)) << "damage is never a reason to delete";
        if (c.headerLost) {
            EXPECT_NE(notice.find("O diario de remessa " + journal.filename().string() +
                                  design_texts::kDamagedJournalKept + kept.string() + design_texts::kDamagedAdvice),
                      std::string::npos)
                << notice;
            EXPECT_TRUE(rig.files(".csv").empty());
            EXPECT_EQ(rig.files(".remessa").size(), 1u) << "the copy stays with the damaged journal";
            EXPECT_TRUE(rig.files(".jornal").empty());
            // Told once: the next start leaves it where it is.
            EXPECT_EQ(rig.nextStart(batch).find(design_texts::kDamaged), std::string::npos);
            EXPECT_TRUE(std::filesystem::exists(kept));
            continue;
        }
        EXPECT_NE(notice.find(std::string("A remessa remessa.txt") + design_texts::kWasInterruptedSeeReport),
                  std::string::npos)
            << notice;
        EXPECT_NE(notice.find(design_texts::kDamagedJournalAt + kept.string()), std::string::npos) << notice;
        EXPECT_TRUE(rig.files(".remessa").empty()) << "the copy goes once the report is in place";
        expectTruthfulReport(rig, batch);
    }
}

struct ChangeCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
};

TEST(RecoveryAfterAKill, ABatchFileChangedOrGoneAfterTheKillLosesNoRecipient) {
    const ChangeCase cases[] = {
        {"a line appended",
         [](const std::filesystem::path& f) { writeBytes(f, readText(f) + "5511999999999;Novo\r\n"); }},
        {"a phone changed",
         [](const std::filesystem::path& f) {
             std::string text = readText(f);
             text.replace(text.find(phoneOf(1)), phoneOf(1).size(), "5511888888888");
             writeBytes(f, text);
         }},
        {"cut in half", [](const std::filesystem::path& f) { writeBytes(f, readText(f).substr(0, 200000)); }},
        {"deleted", [](const std::filesystem::path& f) { std::filesystem::remove(f); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const auto batch = rig.folder.write("remessa.txt", batchOf(kRecipients));
        ASSERT_FALSE(killMidSend(rig, batch).empty());
        c.change(batch);
        EXPECT_NE(rig.nextStart(rig.folder.path()).find(design_texts::kWasInterrupted), std::string::npos);
        // Every recipient of the file as it was sent, from the send's own copy.
        expectTruthfulReport(rig, batch);
    }
}

TEST(RecoveryAfterAKill, ACrashBetweenTheReportAndTheJournalsEndGivesOneReport) {
    Rig rig;
    const auto batch = rig.folder.write("remessa.txt", batchOf(kRecipients));
    const auto journal = killMidSend(rig, batch);
    ASSERT_FALSE(journal.empty());
    const std::string saved = readText(journal);
    const auto copy = rig.files(".remessa").front();
    const std::string savedCopy = readText(copy);
    EXPECT_NE(rig.nextStart(batch).find(design_texts::kWasInterrupted), std::string::npos);
    ASSERT_EQ(rig.files(".csv").size(), 1u);
    // As if the report had just been renamed into place and the process died before the end record.
    writeBytes(journal, saved);
    writeBytes(copy, savedCopy);
    EXPECT_EQ(rig.nextStart(batch).find(design_texts::kWasInterrupted), std::string::npos) << "told once";
    EXPECT_EQ(rig.files(".csv").size(), 1u) << "one send, one report";
    EXPECT_TRUE(rig.files(".jornal").empty());
    EXPECT_TRUE(rig.files(".remessa").empty());
    expectTruthfulReport(rig, batch);
}

TEST(SendReadError, ALineThatCannotBeReadInMidSendHaltsItAndIsNamed) {
    Rig rig;
    constexpr int kRead = 300;
    std::string text = "Layout\r\nOl\xC3\xA1 $par1$\r\n";
    for (int n = 1; n <= kRead; ++n) text += phoneOf(n) + ";Jo\xC3\xA3o\r\n";
    const auto batch = rig.folder.write("remessa.txt", text);
    auto env = rig.env();
    PseudoTerminal run({"enviar", batch.string(), "--login", kLogin}, env);
    ASSERT_TRUE(run.waitFor("Converter para Windows-1252 antes de enviar ? [S]im")) << run.shown();
    // Checked for conversion before the question; changed while it is open, before the copy.
    writeBytes(batch, text + phoneOf(kRead + 1) + ";\xE2\x9C\x93\r\n");
    run.type("s\n");
    EXPECT_EQ(run.finish(), 1) << run.shown();
    const int badLine = kRead + 3;
    EXPECT_NE(run.shown().find("A linha " + std::to_string(badLine) + " de " + batch.string() +
                               " nao pode ser lida: " + design_texts::kUnconvertible),
              std::string::npos)
        << run.shown();
    EXPECT_EQ(run.shown().find("Cannot convert"), std::string::npos);
    EXPECT_EQ(run.shown().find(design_texts::kInstantDone), std::string::npos);

    ASSERT_EQ(rig.files(".csv").size(), 1u);
    const auto report = testing_support::reportRows(rig.files(".csv").front());
    ASSERT_EQ(report.size(), static_cast<std::size_t>(kRead + 1)) << "every line of the file is in the report";
    EXPECT_EQ(report.back()[0], std::to_string(badLine));
    EXPECT_EQ(report.back()[3], "nao_gravado");
    EXPECT_EQ(report.back()[4], std::string(design_texts::kNotRead) + design_texts::kUnconvertible);
    const auto stored = rig.storedPhones();
    for (const auto& row : report) {
        EXPECT_EQ(stored.count(row[1]), row[3] == "gravado" ? 1u : 0u) << row[0];
        EXPECT_NE(row[3], "incerto") << row[0];
    }
    // The pendentes complete the store, the unreadable line among them.
    auto pendentes = rig.files("-pendentes.txt");
    ASSERT_EQ(pendentes.size(), 1u);
    auto resend = rig.enviar(pendentes.front(), 0, "resend.err", {"--nao-converter"});
    EXPECT_EQ(resend->wait().code, 0) << rig.err("resend.err");
    const auto after = rig.storedPhones();
    for (int n = 1; n <= kRead + 1; ++n) EXPECT_EQ(after.count(phoneOf(n)), 1u) << n;
}

TEST(RecoveryAfterAKill, ASendKilledWhileReadingStandardInputLeavesNothingInTmpdir) {
    Rig rig;
    const auto tmpdir = rig.folder.path() / "tmp";
    std::filesystem::create_directories(tmpdir);
    auto env = rig.env();
    env.push_back("TMPDIR=" + tmpdir.string());
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    {
        CliProcess send({"enviar", "-", "--login", kLogin}, env, rig.folder.path() / "stdin.err", 0, input[0]);
        ::close(input[0]);
        const std::string head = batchOf(3);
        ASSERT_EQ(::write(input[1], head.data(), head.size()), static_cast<ssize_t>(head.size()));
        // Still reading: the writer has not finished. Killed as a power cut would.
        for (int tries = 0; tries < 200 && rig.files("").size() < 2; ++tries) ::usleep(10000);
        send.signal(SIGKILL);
        EXPECT_EQ(send.wait().signal, SIGKILL);
    }
    ::close(input[1]);
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir)) << "a copy of standard input left in TMPDIR";
    bool spooled = false;
    for (const auto& entry : std::filesystem::directory_iterator(rig.entregas()))
        spooled = spooled || entry.path().filename().string().starts_with(".entrada-");
    EXPECT_TRUE(spooled) << "read into the delivery folder";
    rig.nextStart(rig.folder.path());
    for (const auto& entry : std::filesystem::directory_iterator(rig.entregas()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".entrada-")) << "left over after the next start";
    EXPECT_TRUE(rig.storedPhones().empty());
}

TEST(SameFileTwice, TwoSendsOfOneFileAtOnceSendItOnce) {
    Rig rig;
    const auto batch = rig.folder.write("remessa.txt", batchOf(kRecipients));
    auto first = rig.enviar(batch);
    ASSERT_TRUE(first->readUntil(std::string(design_texts::kWritingAt) + "1000"));
    // A copy of the file under another name is the same content.
    const auto again = rig.folder.write("outra.txt", batchOf(kRecipients));
    for (const auto& file : {batch, again}) {
        auto second = rig.enviar(file, 0, "second.err");
        EXPECT_EQ(second->wait().code, 2);
        const std::string err = rig.err("second.err");
        EXPECT_NE(err.find("A remessa " + file.filename().string() + design_texts::kBeingSent), std::string::npos)
            << err;
        EXPECT_NE(err.find(design_texts::kNothingWasSent), std::string::npos) << err;
    }
    EXPECT_EQ(first->wait().code, 0) << rig.err("enviar.err");
    const auto stored = rig.storedPhones();
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(kRecipients));
    for (int n = 1; n <= kRecipients; n += 997) EXPECT_EQ(stored.count(phoneOf(n)), 1u) << n;
    EXPECT_EQ(rig.files(".csv").size(), 1u);
}

TEST(SameFileTwice, AFileSentBeforeGoesAgainOnlyWhenToldTo) {
    const char* indexStates[] = {"index as it was left", "index gone", "index entry damaged"};
    for (const char* state : indexStates) {
        SCOPED_TRACE(state);
        Rig rig;
        const auto batch = rig.folder.write("remessa.txt", batchOf(10));
        auto first = rig.enviar(batch);
        ASSERT_EQ(first->wait().code, 0) << rig.err("enviar.err");
        const auto report = rig.files(".csv").front();
        const auto index = rig.entregas() / ".enviados";
        if (std::string(state) == "index gone") std::filesystem::remove_all(index);
        if (std::string(state) == "index entry damaged")
            for (const auto& entry : std::filesystem::directory_iterator(index))
                if (!entry.path().filename().string().starts_with(".")) writeBytes(entry.path(), "garbage\n");

        auto refused = rig.enviar(batch, 0, "refused.err");
        EXPECT_EQ(refused->wait().code, 2);
        const std::string err = rig.err("refused.err");
        EXPECT_NE(err.find(std::string("O arquivo remessa.txt") + design_texts::kSentBefore), std::string::npos) << err;
        EXPECT_NE(err.find(" (10 gravado(s); relatorio " + report.string() + "). " + design_texts::kSendAgain),
                  std::string::npos)
            << err;
        EXPECT_EQ(rig.storedPhones().size(), 10u) << "nothing more was sent";
        EXPECT_EQ(rig.files(".csv").size(), 1u);
        EXPECT_TRUE(rig.files(".remessa").empty());

        auto told = rig.enviar(batch, 0, "told.err", {"--enviar-de-novo"});
        EXPECT_EQ(told->wait().code, 0) << rig.err("told.err");
        EXPECT_EQ(rig.storedPhones().size(), 20u);
    }
}

TEST(PublishedOnlyWhenLocked, ManySendsAgainstARecoveryLoopEachRunWithItsJournal) {
    Rig rig;
    std::atomic<bool> sending{true};
    std::atomic<int> recoveries{0};
    std::string told;
    std::thread recovery([&] {
        while (sending) {
            CliProcess check({"conferir", (rig.folder.path() / "nada.txt").string()}, rig.env(),
                             rig.folder.path() / "loop.err");
            check.wait();
            told += readText(rig.folder.path() / "loop.err");
            ++recoveries;
        }
    });
    constexpr int kSends = 40;
    int sent = 0;
    for (int n = 0; n < kSends; ++n) {
        // Each file its own content: none is a file sent before.
        const auto file = rig.folder.write("lote" + std::to_string(n) + ".txt",
                                           "Layout\r\nOla $par1$\r\n" + phoneOf(100000 + n) + ";x\r\n");
        auto send = rig.enviar(file, 0, "many.err");
        const int code = send->wait().code;
        EXPECT_EQ(code, 0) << rig.err("many.err");
        sent += code == 0;
    }
    sending = false;
    recovery.join();
    EXPECT_GT(recoveries.load(), 0);
    EXPECT_EQ(told.find(design_texts::kWasInterrupted), std::string::npos) << told;
    EXPECT_EQ(told.find(design_texts::kDamaged), std::string::npos) << told;
    EXPECT_EQ(static_cast<int>(rig.files(".csv").size()), kSends);
    EXPECT_EQ(static_cast<int>(rig.storedPhones().size()), sent);
    EXPECT_TRUE(rig.files(".jornal").empty());
    EXPECT_TRUE(rig.files(".jornal.danificado").empty());
}

}  // namespace
