// The send journal on its own: what the next start makes of it after a crash at
// any point, a torn last record included, and which journals it leaves alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "DesignTexts.h"
#include "ReportFiles.h"
#include "ReportRows.h"
#include "TempFolder.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/JournalRecovery.h"
#include "dispatch/SendJournal.h"

namespace dispatch {
namespace {

using testing_support::readAll;
using testing_support::reportRows;
using testing_support::TempFolder;

// linha -> "situacao;detalhe"
std::map<int, std::string> rowsOf(const std::filesystem::path& csv) {
    std::map<int, std::string> rows;
    // The key is the number in the first cell, so a linha that came twice would leave only its
    // later row here. Cells 1 and 2, the recipient and the time, are dropped.
    for (const auto& f : testing_support::reportRows(csv)) rows[std::stoi(f[0])] = f[3] + ";" + f[4];
    return rows;
}

// Each test starts from a batch file of six recipients on disk and a report in memory holding the
// same six, none of them marked. The journal is opened by the test itself, because how long it
// lives decides what recovery sees.
class JournalTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Built from folder, so folder has to stay declared above it.
    std::filesystem::path entregas = folder.path() / "entregas";
    std::filesystem::path batch;
    DeliveryReport report;
    std::tm when{};

    void SetUp() override {
        std::string file = "Layout\r\nOla $par1$\r\n";
        for (int n = 1; n <= 6; ++n) file += "551" + std::to_string(n) + ";x\r\n";
        batch = folder.write("lote.txt", file);
        // tm counts years from 1900, so 127 is 2027. The month and the time stay zero, which gives
        // the base name 20270105-000000-lote.
        when.tm_year = 127;
        when.tm_mday = 5;
        // Report rows count from 0 and file lines from 3: n = 1 becomes ReportRow(0), linha 3,
        // recipient 5511.
        for (int n = 1; n <= 6; ++n)
            report.add(batch::LineNumber(n + 2), "551" + std::to_string(n), "0", "551" + std::to_string(n) + ";x");
    }

    SendJournal open(bool sameBoot = true) {
        JournalHeader header;
        header.batchFile = batch;
        // Taken from the file as it is now, so a test that changes the batch must do it after
        // open().
        header.fingerprint = fingerprintFile(batch);
        header.layoutLabel = "Layout";
        header.messageTemplate = "Ola $par1$";
        // A made-up id can't equal the current one, so recovery takes the journal for one written
        // before a restart.
        header.bootId = sameBoot ? currentBootId() : "another boot";
        return SendJournal::create(entregas, when, header);
    }

    // Rows 0-1 stored, rows 2-3 on the wire when the process died, rows 4-5 never sent.
    void crashMidSend(SendJournal& journal) {
        // The bound is exclusive: 2 lets out rows 0 and 1, and it is raised before those rows are
        // recorded as submitting.
        journal.allowThrough(ReportRow(2));
        journal.recordSubmitting(report, reportRows({0, 1}));
        report.mark(ReportRow(0), Situacao::Gravado);
        report.mark(ReportRow(1), Situacao::Gravado);
        // The outcome is read from the report, so the marks have to be set before this call.
        journal.recordOutcome(report, reportRows({0, 1}));
        journal.allowThrough(ReportRow(4));
        // No outcome follows this record, and that is what leaves rows 2 and 3 in doubt.
        journal.recordSubmitting(report, reportRows({2, 3}));
    }
};

TEST_F(JournalTest, TheNextStartReportsStoredOnTheWireAndNeverSentRows) {
    {
        SendJournal journal = open();
        crashMidSend(journal);
    }  // the process is gone: lock released, no end record
    const auto recovered = recoverInterruptedSends(entregas);
    ASSERT_EQ(recovered.size(), 1u);
    ASSERT_TRUE(recovered[0].report) << recovered[0].error;
    EXPECT_EQ(recovered[0].batchFile, batch);
    EXPECT_EQ(recovered[0].report->filename(), "20270105-000000-lote.csv");
    // Linha is the row plus 3, so rows 0-1 are 3 and 4, rows 2-3 are 5 and 6, and rows 4-5 are 7
    // and 8.
    const std::map<int, std::string> expected = {
        {3, "gravado;"},
        {4, "gravado;"},
        {5, "incerto;remessa interrompida antes da resposta do servidor"},
        {6, "incerto;remessa interrompida antes da resposta do servidor"},
        {7, std::string("nao_gravado;") + design_texts::kNotSent},
        {8, std::string("nao_gravado;") + design_texts::kNotSent},
    };
    EXPECT_EQ(rowsOf(*recovered[0].report), expected);
    // Only the rows that surely never went out are listed. 5513 and 5514 are in doubt, and sending
    // them again could deliver twice.
    EXPECT_EQ(readAll(entregas / "20270105-000000-lote-pendentes.txt"), "Layout\r\nOla $par1$\r\n5515;x\r\n5516;x\r\n");
    EXPECT_FALSE(std::filesystem::exists(entregas / "20270105-000000-lote.jornal"));
    EXPECT_TRUE(recoverInterruptedSends(entregas).empty()) << "told once";
}

TEST_F(JournalTest, ATornLastRecordAndAnotherBootAreReadConservatively) {
    std::filesystem::path path;
    {
        SendJournal journal = open(/*sameBoot=*/false);
        crashMidSend(journal);
        path = journal.path();
    }
    // A power cut in the middle of the last append.
    const std::string whole = readAll(path);
    // Five bytes less leaves the last record, the submitting of rows 2-3, incomplete. The outcome
    // of rows 0-1 comes before it and still counts.
    std::filesystem::resize_file(path, whole.size() - 5);
    const auto recovered = recoverInterruptedSends(entregas);
    ASSERT_EQ(recovered.size(), 1u);
    ASSERT_TRUE(recovered[0].report) << recovered[0].error;
    const auto rows = rowsOf(*recovered[0].report);
    EXPECT_EQ(rows.at(4), "gravado;");
    // After another boot, a row the synced bound let out may have gone without a trace.
    for (int linha = 5; linha <= 8; ++linha) EXPECT_EQ(rows.at(linha).substr(0, 8), "incerto;") << linha;
}

TEST_F(JournalTest, ARecipientTheListKeptBackIsBloqueadoAfterRecoveryToo) {
    for (const bool fileChanged : {false, true}) {
        // The first pass leaves its report behind, and that name would push the second pass to a
        // "-2" name.
        std::filesystem::remove_all(entregas);
        {
            SendJournal journal = open();
            // Row 5 is kept back before anything is submitted and row 4 after the last submission,
            // so both orders of records are covered.
            report.mark(ReportRow(5), Situacao::Bloqueado, "lista de bloqueio");
            journal.recordKeptBack(report, reportRows({5}));
            crashMidSend(journal);
            report.mark(ReportRow(4), Situacao::Bloqueado, "lista de bloqueio");
            journal.recordKeptBack(report, reportRows({4}));
        }
        // From the file when it is still the one sent, else from the journal's own rows.
        if (fileChanged) folder.write("lote.txt", "Layout\r\nOla $par1$\r\nsomething else;y\r\n");
        const auto recovered = recoverInterruptedSends(entregas);
        ASSERT_EQ(recovered.size(), 1u);
        ASSERT_TRUE(recovered[0].report) << recovered[0].error;
        const auto rows = rowsOf(*recovered[0].report);
        EXPECT_EQ(rows.at(7), "bloqueado;lista de bloqueio") << fileChanged;
        EXPECT_EQ(rows.at(8), "bloqueado;lista de bloqueio") << fileChanged;
        EXPECT_EQ(rows.at(3), "gravado;") << fileChanged;
        EXPECT_EQ(rows.at(5).substr(0, 8), "incerto;") << fileChanged;
        // Rows 0-1 are stored, 2-3 in doubt and 4-5 listed, so no row is left to send again and
        // the file isn't written at all.
        EXPECT_FALSE(std::filesystem::exists(entregas / "20270105-000000-lote-pendentes.txt"))
            << "a listed recipient is never pending";
    }
}

TEST_F(JournalTest, AJournalStillLockedOrFinishedIsLeftToItsSend) {
    // This journal stays open for the whole test, so its lock is still held when recovery runs.
    SendJournal running = open();
    crashMidSend(running);
    EXPECT_TRUE(recoverInterruptedSends(entregas).empty()) << "its send still runs";
    EXPECT_TRUE(std::filesystem::exists(running.path()));
    running.finish();
    EXPECT_FALSE(std::filesystem::exists(running.path()));
    EXPECT_TRUE(recoverInterruptedSends(entregas).empty());
}

TEST_F(JournalTest, TheJournalIsOwnerOnlyAndReservesItsReportsName) {
    std::filesystem::create_directories(entregas);
    // Only the report's name is taken, not the journal's, yet the journal must move to "-2" so
    // that its later report has a free name.
    folder.write("entregas/20270105-000000-lote.csv", "earlier");
    SendJournal journal = open();
    EXPECT_EQ(journal.path().filename(), "20270105-000000-lote-2.jornal");
    EXPECT_EQ(std::filesystem::status(journal.path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DeliveryReportCsv, CellsASpreadsheetWouldEvaluateStayText) {
    DeliveryReport report;
    report.setHeader("L", "T");
    // This cell holds quotes too, so it gets the apostrophe, is wrapped in quotes and has its
    // inner quotes doubled.
    report.add(batch::LineNumber(3), "=HYPERLINK(\"http://x\")", "0", "=HYPERLINK(\"http://x\");a");
    report.add(batch::LineNumber(4), "+5511", "0", "+5511;b");
    report.add(batch::LineNumber(5), "-1", "0", "-1;c");
    report.add(batch::LineNumber(6), "@soma", "0", "@soma;d");
    report.add(batch::LineNumber(7), "5511", "0", "5511;e");
    const std::string csv = report.csvText();
    // Each search starts at the line break before the row, so the match covers the cell from its
    // first character. An unmarked row reads nao_gravado.
    EXPECT_NE(csv.find("\r\n3;\"'=HYPERLINK(\"\"http://x\"\")\";0;nao_gravado;nao enviado\r\n"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n4;'+5511;"), std::string::npos);
    EXPECT_NE(csv.find("\r\n5;'-1;"), std::string::npos);
    EXPECT_NE(csv.find("\r\n6;'@soma;"), std::string::npos);
    EXPECT_NE(csv.find("\r\n7;5511;"), std::string::npos);
    // The pendentes file is a batch file again: byte for byte.
    EXPECT_EQ(report.pendentesText(),
              "L\r\nT\r\n=HYPERLINK(\"http://x\");a\r\n+5511;b\r\n-1;c\r\n@soma;d\r\n5511;e\r\n");
}

// A spill file the disk refuses: the settling or the adding that hit it says so, once, so
// the send can stop; the report must then not come out short, and nothing is left under a
// final name.
TEST(DeliveryReportSpill, ASpillFileThatFailsFailsTheReportWholeAndLeavesNoFile) {
    const auto fullDisk = [] {
        std::FILE* file = std::fopen("/dev/full", "w+");
        // Every write to /dev/full fails for lack of space. Without a buffer the failure shows at
        // the write itself, not at some later flush.
        if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    };
    const struct {
        const char* name;
        std::size_t textBytesInMemory;
        bool failsOnAdd;
    } cases[] = {
        {"the settled rows' spill", DeliveryReport::kTextBytesInMemory, false},
        {"the texts' spill", 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new report for each case, since a failed spill stays with its report.
        DeliveryReport report(1, fullDisk, DeliveryReport::kSharedDetailTexts, c.textBytesInMemory);
        report.setHeader("L", "T");
        report.add(batch::LineNumber(3), "5511", "0", "5511;a");
        if (c.failsOnAdd) {
            EXPECT_THROW(report.add(batch::LineNumber(4), "5512", "0", "5512;b"), std::runtime_error);
            EXPECT_EQ(report.size(), 1u) << "a row the spill refused is not counted";
            // Adding goes on failing after the first refusal, whereas settling, in the other case,
            // throws only once.
            EXPECT_THROW(report.add(batch::LineNumber(5), "5513", "0", "5513;c"), std::runtime_error);
        } else {
            report.add(batch::LineNumber(4), "5512", "0", "5512;b");
            try {
                // The bound is exclusive, so size() settles both rows added so far.
                report.settleBefore(ReportRow(report.size()));
                ADD_FAILURE() << "the refused spill went unnoticed";
            } catch (const std::runtime_error& error) {
                // rfind from position 0 tests for a prefix; what follows the parenthesis is left
                // open.
                EXPECT_EQ(
                    std::string(error.what()).rfind("nao foi possivel gravar o arquivo temporario do relatorio (", 0),
                    0u)
                    << error.what();
            }
            report.add(batch::LineNumber(5), "5513", "0", "5513;c");
            EXPECT_NO_THROW(report.settleBefore(ReportRow(report.size()))) << "said once, so the send stops once";
        }
        // Even where the last settling was quiet, the report remembers the failure and refuses to
        // give out any text.
        EXPECT_THROW(report.csvText(), std::runtime_error);
        EXPECT_THROW(report.pendentesText(), std::runtime_error);
        TempFolder folder;
        EXPECT_THROW(writeDeliveryReport(report, folder.path() / "entregas", "lote"), std::runtime_error);
        // is_empty throws when the folder doesn't exist, so this also shows that the folder was
        // made and that no partial file stayed in it.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "entregas"));
    }
}

}  // namespace
}  // namespace dispatch
