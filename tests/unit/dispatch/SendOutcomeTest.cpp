// How a send ended, as the window's last box and the command line's status read it, and
// what a failing file leaves in the outcome.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "DesignTexts.h"
#include "FakeStore.h"
#include "ScriptedWindow.h"
#include "TempFolder.h"
#include "batch/FileError.h"
#include "common/FileFailure.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/SendEnd.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SendOutcome.h"
#include "dispatch/SendRules.h"
#include "dispatch/TableError.h"
#include "gateway/Literals.h"

namespace dispatch::test {
namespace {

using Ending = SendOutcome::Ending;

// An outcome with a report in place, to be changed by each case.
SendOutcome reported(SendKind kind, DeliveryCounts counts) {
    // Each case starts from a send that went well and changes what it is about. The four counts
    // are, in order, rows stored, not stored, uncertain, and kept back by the list: `{3, 0, 0, 2}`
    // is three stored and two listed.
    SendOutcome outcome;
    outcome.kind = kind;
    outcome.counts = counts;
    // Cases in which nothing went out have to set this back to false themselves.
    outcome.submitted = true;
    // A report has to be in place, since without one an outcome with every row stored still ends
    // as SomeNotStored, as the last case of the table shows.
    outcome.report = "/entregas/20270105-000000-lote.csv";
    return outcome;
}

// One way to end. The box and the error are both empty when the window is to stay silent, as for
// an instant send of a file without recipients.
struct EndCase {
    const char* name;
    std::function<SendOutcome()> outcome;
    Ending ending;
    std::optional<std::string> box;    // the success box, when there is one
    std::optional<std::string> error;  // the text the default error box shows, when there is one
};

// The outcome speaks in two ways: tell() shows a success box through the port, or throws an
// exception whose text is what the error box shows. Each case pins the ending together with the
// one or the other, so that the status and the words cannot drift apart.
TEST(SendOutcome, EachWayToEndGivesItsBoxAndItsStatus) {
    namespace text = design_texts;
    const EndCase cases[] = {
        {"instant, all stored",
         [] {
             return reported(SendKind::Instant, {3, 0, 0, 0});
         },
         Ending::AllStored, std::string(design_texts::kInstantDone) + "3 registros", std::nullopt},
        {"scheduled, all stored",
         [] {
             return reported(SendKind::Scheduled, {3, 0, 0, 0});
         },
         Ending::AllStored, design_texts::kScheduledDone, std::nullopt},
        {"instant, two kept back by the list",
         [] {
             return reported(SendKind::Instant, {3, 0, 0, 2});
         },
         Ending::AllStored, std::string(design_texts::kInstantDone) + "3 registros\r\n2 na lista de bloqueio",
         std::nullopt},
        {"every recipient on the list: nothing went out, nothing was owed",
         [] {
             // Four listed recipients and no submission still count as AllStored. With the fourth
             // count at 0 as well, the next case, the same outcome ends as NothingSent.
             SendOutcome outcome = reported(SendKind::Instant, {0, 0, 0, 4});
             outcome.submitted = false;
             return outcome;
         },
         Ending::AllStored, kOnlyListed, std::nullopt},
        {"instant, a file without recipients: no box, nothing sent",
         [] {
             SendOutcome outcome = reported(SendKind::Instant, {});
             outcome.submitted = false;
             return outcome;
         },
         Ending::NothingSent, std::nullopt, std::nullopt},
        {"scheduled, a file without recipients still says it is done",
         [] {
             // Same counts and same ending as the instant case above; the kind alone decides that
             // a box appears.
             SendOutcome outcome = reported(SendKind::Scheduled, {});
             outcome.submitted = false;
             return outcome;
         },
         Ending::NothingSent, design_texts::kScheduledDone, std::nullopt},
        {"a refused recipient: the server's message, the pendentes file, the count",
         [] {
             // The expected text has three parts joined by CR LF: the last message, the path of
             // the pendentes file, and the count with 1 refused and 0 uncertain. The number 50000
             // and the class 16 stay out of it.
             SendOutcome outcome = reported(SendKind::Instant, {2, 1, 0, 0});
             outcome.last = {"Recusado pelo servidor", 50000, 16};
             outcome.pendentes = "/entregas/20270105-000000-lote-pendentes.txt";
             return outcome;
         },
         Ending::SomeNotStored, std::nullopt,
         std::string("Recusado pelo servidor\r\n") + text::kPendentesAt +
             "/entregas/20270105-000000-lote-pendentes.txt\r\n" + text::notStoredCount(1, 0)},
        {"a lost link: the uncertain ones are to be checked before a resend",
         [] {
             // No pendentes file is set here, so its line is left out. The advice line at the end
             // comes with the two uncertain rows; the refused and interrupted cases, with none
             // uncertain, go without it.
             SendOutcome outcome = reported(SendKind::Scheduled, {1, 0, 2, 0});
             outcome.stop = SendStop::LinkLost;
             outcome.last = {"A conexao com o banco caiu (Communication link failure)", 0, std::nullopt};
             return outcome;
         },
         Ending::SomeNotStored, std::nullopt,
         std::string("A conexao com o banco caiu (Communication link failure)\r\n") + text::notStoredCount(0, 2) +
             "\r\n" + text::kIncertoAdvice},
        {"a stop from outside ends with the stop's status, whatever the counts",
         [] {
             // With 352 rows not stored the counts alone would give SomeNotStored, as one refused
             // row does above. The stop takes precedence in the ending, while the text still gives
             // the 352.
             SendOutcome outcome = reported(SendKind::Instant, {98, 352, 0, 0});
             outcome.stop = SendStop::Interrupted;
             outcome.last = {"Remessa interrompida : nada mais sera enviado", 0, std::nullopt};
             return outcome;
         },
         Ending::Stopped, std::nullopt,
         "Remessa interrompida : nada mais sera enviado\r\n" + text::notStoredCount(352, 0)},
        {"the report not written: its reason and the journal kept, though everything was stored",
         [] {
             // All three rows are stored, so the text has no count line: only the reason the
             // report is missing and the path of the journal.
             SendOutcome outcome = reported(SendKind::Instant, {3, 0, 0, 0});
             outcome.report.reset();
             outcome.reportError = "/entregas: No space left on device";
             outcome.journal = "/entregas/20270105-000000-lote.jornal";
             return outcome;
         },
         Ending::SomeNotStored, std::nullopt,
         std::string(text::kReportNotWritten) + "/entregas: No space left on device\r\n" +
             "/entregas/20270105-000000-lote.jornal"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SendOutcome outcome = c.outcome();
        EXPECT_EQ(outcome.ending(), c.ending);
        ScriptedWindow window;
        try {
            outcome.tell(window);
            // Reached only when tell() returned without throwing, which is right just for the
            // cases that expect no error text.
            EXPECT_FALSE(c.error) << "no error box, where one was due";
        } catch (const std::exception& error) {
            // Compared as optionals, so a throw in a case that expects none fails here too.
            EXPECT_EQ(std::optional<std::string>(error.what()), c.error);
        }
        // Checked after a throw as well: a case with an error text must not have shown a success
        // box first.
        EXPECT_EQ(window.messages, c.box ? std::vector<std::string>{*c.box} : std::vector<std::string>{});
    }
}

TEST(SendOutcome, AnErrorThatBrokeTheSendOffReachesTheErrorBoxAsItWasThrown) {
    SendOutcome outcome = reported(SendKind::Instant, {0, 3, 0, 0});
    // The outcome carries the exception itself and not only its words, so the caller can still
    // catch it by type.
    outcome.failure =
        std::make_exception_ptr(batch::FileError(batch::FileError::Step::Open, "/lotes/lote.txt", ENOENT));
    ScriptedWindow window;
    // The exact type matters: a plain std::exception with the same text would fail here.
    EXPECT_THROW(outcome.tell(window), batch::FileError) << "the window words a file error its own way";
    EXPECT_FALSE(outcome.closesSession()) << "a send broken off leaves its session as it ended";
    EXPECT_TRUE(window.messages.empty());
}

// A sender with its journal in a temporary folder, against a store in memory.
class FailingFileTest : public ::testing::Test {
protected:
    // Declared first because the next member is built from its path, and members are destroyed in
    // reverse order, so the journal goes before the folder that holds it.
    testing_support::TempFolder folder;
    std::filesystem::path entregas = folder.path() / "entregas";
    FakeStore store;
    ScriptedWindow window;
    DeliveryReport report;
    // Empty until SetUp has written the batch file whose path the journal's header takes.
    std::optional<SendJournal> journal;

    // A failed assertion here keeps the test body from running, so the tests may dereference the
    // journal and use the store as connected.
    void SetUp() override {
        JournalHeader header;
        header.batchFile = folder.write("lote.txt", "L\r\nT\r\n5511;a\r\n5512;b\r\n");
        journal = SendJournal::create(entregas, "20270105-000000-lote", header);
        ASSERT_TRUE(store.ConnectMessageStore(window));
    }

    DeliveryBatch batchOfTwo() {
        DeliveryBatch batch;
        for (const char* phone : {"5511", "5512"})
            batch.append(gateway::NewDocStatement(12, 7, "0", "m", phone, "L"),
                         report.add(batch::LineNumber(static_cast<std::int64_t>(report.size()) + 3), phone, "0",
                                    std::string(phone) + ";a"));
        return batch;
    }

    // Closes a send in the order the outcome needs: first built from the report's rows and the
    // sender's state, with no exception passed in, then handed to writeReport, which adds the
    // report's path or the reason there is none.
    SendOutcome end(DeliverySender& sender) {
        SendOutcome outcome = outcomeOf(SendKind::Instant, report, sender, nullptr);
        writeReport(outcome, report, *journal, folder.path() / "lote.txt", window);
        return outcome;
    }
};

// Drives a real write failure through the system's file size limit, so the code in the outcome is
// the one the system gave.
TEST_F(FailingFileTest, AJournalThatCannotGrowStopsTheSendWithTheSystemsCode) {
    DeliverySender sender(store, window, report, &*journal);
    DeliveryBatch batch = batchOfTwo();
    {
        // Files may grow no further than the journal is now, as under a full quota.
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // write fails with EFBIG instead, and that is the file_too_large expected below.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // Set to the journal's present size, so the next byte appended is one too many. Only the
        // soft limit changes; the hard one stays, which lets the old value be put back without
        // privileges.
        limited.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(journal->path()));
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        sender.SubmitFinal(batch);
        ::setrlimit(RLIMIT_FSIZE, &before);
        // Limit and handler belong to the whole process, so both are restored before the report is
        // written and other tests run. The limit goes first, while the signal is still ignored.
        std::signal(SIGXFSZ, oldHandler);
    }
    // The journal has to name the rows before they go to the store; when it cannot, the store must
    // not be called at all.
    EXPECT_EQ(store.storedCalls, 0u) << "rows went out that the journal does not name";
    const SendOutcome outcome = end(sender);
    EXPECT_EQ(outcome.stop, SendStop::JournalFailed);
    EXPECT_EQ(outcome.fileError, std::errc::file_too_large);
    EXPECT_FALSE(outcome.submitted);
    // Two rows were due and none stored, yet this is NothingSent and not SomeNotStored, as no
    // submission was made.
    EXPECT_EQ(outcome.ending(), Ending::NothingSent);
    EXPECT_TRUE(outcome.report) << "the report is small enough to be written";
    EXPECT_TRUE(outcome.last.text.starts_with("ERRO: jornal da remessa nao pode ser gravado : ")) << outcome.last.text;
}

// Here the rows go out first and only the report fails, so the failure must show in the ending and
// the code without touching the counts or the stop.
TEST_F(FailingFileTest, AReportThatCannotBeWrittenKeepsItsCodeApartFromTheStoredRows) {
    DeliverySender sender(store, window, report, &*journal);
    DeliveryBatch batch = batchOfTwo();
    ASSERT_TRUE(sender.SubmitFinal(batch));
    // The delivery folder is moved away and a file takes its name.
    std::filesystem::rename(entregas, folder.path() / "entregas-moved");
    // With a plain file under the folder's name, a path below it fails with ENOTDIR. A name merely
    // missing would give another error.
    folder.write("entregas", "x");
    const SendOutcome outcome = end(sender);
    EXPECT_EQ(outcome.stop, SendStop::None);
    EXPECT_EQ(outcome.fileError, std::errc::not_a_directory);
    EXPECT_FALSE(outcome.report);
    EXPECT_EQ(outcome.counts.gravado, 2);
    EXPECT_EQ(outcome.ending(), Ending::SomeNotStored) << "a send without its report cannot say all was stored";
    ScriptedWindow box;
    try {
        outcome.tell(box);
        ADD_FAILURE() << "no error box for a missing report";
    } catch (const std::exception& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with(design_texts::kReportNotWritten)) << error.what();
    }
}

// The type of the exception picks the stop and its code is carried along: the same
// no_space_on_device gives Failed from a TableError and ReportFailed from a ReportSpillFailure. An
// exception without a system code leaves the outcome's code empty.
TEST_F(FailingFileTest, AnErrorThatBrokeTheSendOffIsToldByWhatFailedAndItsCode) {
    const struct {
        const char* name;
        std::exception_ptr failure;
        SendStop stop;
        std::error_code code;
    } cases[] = {
        {"the batch file not there",
         std::make_exception_ptr(batch::FileError(batch::FileError::Step::Open, "/lotes/lote.txt", ENOENT)),
         SendStop::ReadFailed, std::make_error_code(std::errc::no_such_file_or_directory)},
        {"a line that no longer reads",
         std::make_exception_ptr(common::FileFailure(std::make_error_code(std::errc::io_error), "A linha 7 ...")),
         SendStop::ReadFailed, std::make_error_code(std::errc::io_error)},
        {"a line that cannot be converted", std::make_exception_ptr(common::FileFailure({}, "A linha 7 ...")),
         SendStop::ReadFailed, std::error_code()},
        {"the messages' temporary file full",
         std::make_exception_ptr(TableError(std::make_error_code(std::errc::no_space_on_device), "dados: ...")),
         SendStop::Failed, std::make_error_code(std::errc::no_space_on_device)},
        {"the report's temporary file full",
         std::make_exception_ptr(ReportSpillFailure(std::make_error_code(std::errc::no_space_on_device),
                                                    "nao foi possivel gravar o arquivo temporario do relatorio")),
         SendStop::ReportFailed, std::make_error_code(std::errc::no_space_on_device)},
        {"anything else", std::make_exception_ptr(std::logic_error("?")), SendStop::Failed, std::error_code()},
    };
    // This sender has sent nothing yet, so in the loop the stop can come only from the exception.
    DeliverySender sender(store, window, report, &*journal);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SendOutcome outcome = outcomeOf(SendKind::Scheduled, report, sender, c.failure);
        EXPECT_EQ(outcome.stop, c.stop);
        EXPECT_EQ(outcome.fileError, c.code);
        // Equal exception pointers mean the very same exception object.
        EXPECT_EQ(outcome.failure, c.failure) << "the error box shows it as it was thrown";
    }
    // A send the sender had halted keeps the halt as its stop.
    store.dropNextReply = true;
    DeliveryBatch batch = batchOfTwo();
    sender.SubmitFinal(batch);
    ASSERT_TRUE(sender.linkLost());
    // The same missing batch file gave ReadFailed in the loop. The halt came first and says more
    // about the rows, which may be uncertain, so it wins.
    EXPECT_EQ(outcomeOf(SendKind::Instant, report, sender, cases[0].failure).stop, SendStop::LinkLost);
}

TEST_F(FailingFileTest, ARefusedScheduleRowStopsTheSendWithTheServersNumberAndClass) {
    const struct {
        const char* name;
        bool lockHeld;
        SendStop stop;
        std::int32_t number;
    } cases[] = {
        {"the phone refused", false, SendStop::RowRefused, 50000},
        {"the table held by another session", true, SendStop::LockTimeout, 1222},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Report, sender and batch are new for each case, so a stop from the first cannot carry
        // over. The sender works without a journal here.
        DeliveryReport rows;
        DeliverySender sender(store, window, rows);
        DeliveryBatch batch;
        batch.append(gateway::NewDocStatement(12, 7, "0", "m", "5511", "L"),
                     rows.add(batch::LineNumber(3), "5511", "0", "5511;a"));
        store.lockHeld = c.lockHeld;
        if (!c.lockHeld) store.refusals["5511"] = 3;  // the submission, then the statement and its retry
        EXPECT_FALSE(sender.SubmitFinal(batch));
        // The refusal alone is only a false from SubmitFinal; this call turns it into a stop,
        // chosen by the server's last error: 1222, the lock timeout, gives LockTimeout and 50000
        // gives RowRefused.
        sender.stopAfterRefusedRow();
        store.lockHeld = false;
        EXPECT_EQ(sender.stop(), c.stop);
        EXPECT_EQ(sender.lastMessage().number, c.number);
        // Checks that a class is present, not which one.
        EXPECT_TRUE(sender.lastMessage().severity) << "the refusal's class is kept";
    }
}

}  // namespace
}  // namespace dispatch::test
