// A real sender writing its journal against a store in memory, then the process dies:
// what the next start makes of each row depends on what the sender wrote down.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "DesignTexts.h"
#include "FakeStore.h"
#include "RecordingLog.h"
#include "ReportFiles.h"
#include "TempFolder.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/JournalRecovery.h"
#include "dispatch/SendJournal.h"
#include "gateway/Literals.h"

namespace dispatch {
namespace {

using testing_support::TempFolder;

// Rows run from 0 to 5. The cases name rows up to 4, so each pass also has a recipient in the
// batch file that no case submits or checks.
constexpr int kRows = 6;

// Swallows log lines because the first test judges a send only by the report recovered from its
// journal.
struct QuietLog : gateway::LogSink {
    void logLine(common::Cp1252View) override {}
};

// Row 3 gives 5511900000003. The fake store looks for a phone together with its quotes, so a
// refusal set for row 1 does not also hit row 10.
std::string phoneOf(int row) {
    return "551190000000" + std::to_string(row);
}

// Holds what one sending process would keep in memory. The journal and the sender are created
// after it in the same block, so they are destroyed first and their references into it stay valid.
struct SendRun {
    test::FakeStore store;
    QuietLog log;
    DeliveryReport report;
    // The first test's sender asks for this through a callback, so a case can raise it between two
    // submissions.
    bool stop = false;

    // With no argument the opener is empty; the spill test passes its own to make the report's
    // temporary file fail.
    explicit SendRun(DeliveryReport::SpillOpener openSpill = {})
        : report(DeliveryReport::kSettledRowsInMemory, std::move(openSpill)) {}
    // Borrowed: the test points it at a local sender just before running a case, and it must not
    // be used once that block ends.
    DeliverySender* sender = nullptr;

    // The row number picks both the phone and the report row, so the report must already hold its
    // rows, added in order from 0.
    DeliveryBatch batchOf(std::initializer_list<int> rows) {
        DeliveryBatch batch;
        for (const int row : rows)
            batch.append(gateway::NewDocStatement(12, 7, "0", "m", phoneOf(row), "L"),
                         ReportRow(static_cast<std::size_t>(row)));
        return batch;
    }
};

// A batch file of `rows` recipients, and a journal for its send as the send opens one.
struct JournalledFile {
    std::filesystem::path batch;
    std::filesystem::path entregas;

    // Leaves both paths in the struct, which outlives the send, so that recovery can be pointed at
    // the same folder afterwards.
    SendJournal open(TempFolder& folder, bool sameBoot, int rows = kRows) {
        std::string file = "L\r\nT\r\n";
        for (int row = 0; row < rows; ++row) file += phoneOf(row) + ";x\r\n";
        batch = folder.write("lote.txt", file);
        entregas = folder.path() / "entregas";
        JournalHeader header;
        header.batchFile = batch;
        // Taken from the path, so the batch file has to be written before this step.
        header.fingerprint = fingerprintFile(batch);
        header.layoutLabel = "L";
        header.messageTemplate = "T";
        // A boot id that differs from the running one makes recovery treat the journal as written
        // before a restart of the machine.
        header.bootId = sameBoot ? currentBootId() : "another boot";
        return SendJournal::create(entregas, "20270105-000000-lote", header);
    }
};

struct SenderCase {
    const char* name;
    std::function<void(SendRun&)> send;
    // Only the rows listed here are checked. An empty detail leaves the separator at the end, as
    // in "gravado;".
    std::map<int, std::string> expected;  // row -> "situacao;detalhe"
    // Where another boot differs: a refusal kept for a later submission may have gone out
    // again in records lost with the system's cache.
    std::map<int, std::string> afterAnotherBoot = {};
};

TEST(SenderRecovery, WhatTheSenderWroteDownDecidesEachRowAfterACrash) {
    // The report puts the native error number in front of the server's message, here the 1222 that
    // the fake store throws while its lock is held.
    const std::string lock = "erro 1222: Lock request time out period exceeded.";
    const std::string noAnswer = design_texts::kNoAnswer;
    const SenderCase cases[] = {
        {"a listed recipient is written down, so it never becomes pending",
         [](SendRun& run) {
             // Row 2 is kept back and left out of the batch, so its outcome can reach the journal
             // only through this call.
             run.sender->keepBack(ReportRow(2));
             auto batch = run.batchOf({0, 1, 3});
             run.sender->SubmitBatch(batch);
         },
         {{0, "gravado;"}, {1, "gravado;"}, {2, std::string("bloqueado;") + design_texts::kListed}, {3, "gravado;"}}},
        {"a stop keeps an earlier refusal's own detail",
         [](SendRun& run) {
             // The first submission uses up both refusals and leaves row 1's statement in the
             // batch, while rows 0 and 2 are stored.
             run.store.refusals[phoneOf(1)] = 2;  // the batch, then the statement on its own
             auto batch = run.batchOf({0, 1, 2});
             run.sender->SubmitBatch(batch);
             // The second submission now meets a stop with rows 1, 3 and 4 in the batch. Row 1
             // must keep its error 50000, and only the two new rows get the interrupted text.
             run.stop = true;
             for (const int row : {3, 4})
                 batch.append(gateway::NewDocStatement(12, 7, "0", "m", phoneOf(row), "L"),
                              ReportRow(static_cast<std::size_t>(row)));
             run.sender->SubmitBatch(batch);
         },
         {{0, "gravado;"},
          {1, "nao_gravado;erro 50000: Telefone recusado"},
          {2, "gravado;"},
          {3, std::string("nao_gravado;") + design_texts::kNotSentInterrupted},
          {4, std::string("nao_gravado;") + design_texts::kNotSentInterrupted}}},
        {"statements a lock time-out kept from being tried are written down as not sent",
         [](SendRun& run) {
             // The lock is never released, so the process ends with all three statements still
             // unsent. On the same boot their refusal stands; after another boot they count as
             // uncertain.
             run.store.lockHeld = true;
             auto batch = run.batchOf({0, 1, 2});
             run.sender->SubmitBatch(batch);
         },
         {{0, "nao_gravado;" + lock}, {1, "nao_gravado;" + lock}, {2, "nao_gravado;" + lock}},
         {{0, "incerto;" + noAnswer}, {1, "incerto;" + noAnswer}, {2, "incerto;" + noAnswer}}},
        {"after a broken link the rest is written down as never sent",
         [](SendRun& run) {
             auto first = run.batchOf({0, 1});
             // The fake drops the link on one execute and then stays disconnected. Rows 0 and 1
             // were under way and become uncertain, while rows 2 and 3 come in a later submission
             // and are known not to have gone out.
             run.store.dropNextReply = true;
             run.sender->SubmitBatch(first);
             auto rest = run.batchOf({2, 3});
             run.sender->SubmitBatch(rest);
         },
         {{0, std::string("incerto;") + design_texts::kLinkLost + "Communication link failure)"},
          {1, std::string("incerto;") + design_texts::kLinkLost + "Communication link failure)"},
          {2, std::string("nao_gravado;") + design_texts::kNotSent},
          {3, std::string("nao_gravado;") + design_texts::kNotSent}}},
    };
    for (const SenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // After another boot too, so rows with no outcome written down would turn incerto.
        for (const bool sameBoot : {true, false}) {
            SCOPED_TRACE(sameBoot ? "same boot" : "another boot");
            // A new folder for each pass, so recovery finds exactly one journal.
            TempFolder folder;
            JournalledFile sent;
            {
                SendRun run;
                // Adds the rows in batch file order and with the same text as the file, which
                // makes report row n the recipient on line n + 3.
                for (int row = 0; row < kRows; ++row)
                    run.report.add(batch::LineNumber(row + 3), phoneOf(row), "0", phoneOf(row) + ";x");
                // Declared before the sender, which keeps a pointer to it, so the journal is
                // destroyed after the sender.
                SendJournal journal = sent.open(folder, sameBoot);
                ASSERT_TRUE(run.store.ConnectMessageStore(run.log));
                DeliverySender sender(run.store, run.log, run.report, &journal, [&run] { return run.stop; });
                run.sender = &sender;
                c.send(run);
            }  // the process dies: no report, no end record
            // Recovery gets nothing but the folder, so whatever it reports comes from the files on
            // disk.
            const auto recovered = recoverInterruptedSends(sent.entregas);
            ASSERT_EQ(recovered.size(), 1u);
            ASSERT_TRUE(recovered[0].report) << recovered[0].error;
            const auto rows = testing_support::reportRows(*recovered[0].report);
            // Works on a copy so that the overrides for another boot replace single rows without
            // changing the case itself.
            auto expectations = c.expected;
            if (!sameBoot)
                for (const auto& [row, text] : c.afterAnotherBoot) expectations[row] = text;
            // A report line reads like 3;phone;0;gravado;detail, so columns 3 and 4 are the state
            // and its detail. Using at() makes a report with too few rows fail instead of reading
            // past its end.
            for (const auto& [row, expected] : expectations)
                EXPECT_EQ(rows.at(static_cast<std::size_t>(row))[3] + ";" + rows.at(static_cast<std::size_t>(row))[4],
                          expected)
                    << row;
        }
    }
}

// The report's spill file on a full disk: the send stops as it does when its journal
// cannot be written, no report is written short, and the journal, which never needed the
// spill, gives the whole report at the next start.
TEST(SenderRecovery, AReportThatCannotSpillStopsTheSendAndTheJournalGivesItsReport) {
    TempFolder folder;
    JournalledFile sent;
    RecordingLog log;
    // Past the settled rows memory holds, so the first settling spills.
    constexpr int kMany = static_cast<int>(DeliveryReport::kSettledRowsInMemory);
    {
        // On Linux /dev/full opens normally but each write fails with "no space left". Without a
        // buffer the error appears at the write itself and not at a later flush.
        SendRun run([] {
            std::FILE* file = std::fopen("/dev/full", "w+");
            if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
            return file;
        });
        for (int row = 0; row < kMany + kRows; ++row)
            run.report.add(batch::LineNumber(row + 3), phoneOf(row), "0", phoneOf(row) + ";x");
        SendJournal journal = sent.open(folder, true, kMany + kRows);
        ASSERT_TRUE(run.store.ConnectMessageStore(run.log));
        // The sender gets the recording log while the store connected with the quiet one, so the
        // lines checked below do not come from connecting.
        DeliverySender sender(run.store, log, run.report, &journal);
        DeliveryBatch first;
        for (int row = 0; row < kMany; ++row)
            first.append(gateway::NewDocStatement(12, 7, "0", "m", phoneOf(row), "L"),
                         ReportRow(static_cast<std::size_t>(row)));
        // The store takes all kMany statements; what fails afterwards is settling their rows in
        // the report.
        sender.SubmitBatch(first);
        EXPECT_EQ(sender.stop(), SendStop::ReportFailed);
        EXPECT_EQ(sender.fileError(), std::errc::no_space_on_device) << "a full disk, told as one";
        // Must end the test on an empty log, because back() on an empty vector is undefined.
        ASSERT_FALSE(log.lines.empty());
        // rfind with position 0 returns 0 only when the line starts with this text, so the
        // system's own wording after it may vary.
        EXPECT_EQ(
            log.lines.back().rfind("ERRO: relatorio da remessa nao pode ser gravado : nao foi possivel gravar", 0), 0u)
            << log.lines.back();
        // Three further rows are offered to the halted sender. The stored count has to stay at
        // kMany, which shows that they never reached the store.
        auto rest = run.batchOf({kMany, kMany + 1, kMany + 2});
        EXPECT_FALSE(sender.SubmitFinal(rest));
        EXPECT_EQ(run.store.storedCalls, static_cast<std::size_t>(kMany)) << "nothing more went out";

        // Finishing must fail too and leave the journal in place, since the recovery below has
        // nothing else to rebuild the report from.
        const FinishedReport finished = finishDeliveryReport(run.report, sent.batch, log, &journal);
        EXPECT_FALSE(finished.written);
        EXPECT_EQ(finished.error.rfind("nao foi possivel gravar o arquivo temporario do relatorio", 0), 0u)
            << finished.error;
        EXPECT_TRUE(std::filesystem::exists(journal.path()));
    }
    // Runs after the block has closed the journal and dropped the report, as a new process would.
    const auto recovered = recoverInterruptedSends(sent.entregas);
    ASSERT_EQ(recovered.size(), 1u);
    ASSERT_TRUE(recovered[0].report) << recovered[0].error;
    const auto rows = testing_support::reportRows(*recovered[0].report);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMany + kRows)) << "the batch file's rows, every one";
    // Rows below kMany were stored. The last six were not: three were offered after the stop and
    // three were never submitted, and both kinds read the same.
    for (int row = 0; row < kMany + kRows; ++row)
        ASSERT_EQ(rows[static_cast<std::size_t>(row)][3] + ";" + rows[static_cast<std::size_t>(row)][4],
                  row < kMany ? "gravado;" : "nao_gravado;nao enviado")
            << row;
    // The last stored recipient, right at the boundary, must not be listed as pending, or it would
    // be sent to again.
    ASSERT_TRUE(recovered[0].pendentes);
    EXPECT_EQ(testing_support::readAll(*recovered[0].pendentes).find(phoneOf(kMany - 1)), std::string::npos);
}

}  // namespace
}  // namespace dispatch
