#include "dispatch/SendEnd.h"

#include <system_error>

#include "batch/FileError.h"
#include "common/FileFailure.h"
#include "common/LocalTime.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/ShownPath.h"
#include "dispatch/TableError.h"

namespace dispatch {

void readFileHead(const std::filesystem::path& path, TextConversion conversion, JournalHeader& header) {
    try {
        RecipientFile file(path, conversion);
        for (int i = 0; i < 2 && file.next(); ++i) {
        }
        header.layoutLabel = file.layoutLabel();
        header.messageTemplate = file.messageTemplate();
    } catch (const std::exception&) {
        // The send's own reading says what is wrong with the file.
    }
}

namespace {

// What an error that broke the send off says of its end: a batch file that could not be
// read or messages that could not be held, with the system's code when a call failed, or
// anything else.
void takeFailure(SendOutcome& outcome, std::exception_ptr failure) {
    outcome.failure = failure;
    try {
        std::rethrow_exception(failure);
    } catch (const batch::FileError& error) {
        outcome.stop = SendStop::ReadFailed;
        if (error.errorNumber() != 0) outcome.fileError = std::error_code(error.errorNumber(), std::generic_category());
    } catch (const ReportSpillFailure& error) {
        outcome.stop = SendStop::ReportFailed;
        outcome.fileError = error.code();
    } catch (const common::FileFailure& error) {
        outcome.stop = SendStop::ReadFailed;
        outcome.fileError = error.code();
    } catch (const TableError& error) {
        // The scheduled send's messages could not be held: their temporary file failed.
        outcome.stop = SendStop::Failed;
        outcome.fileError = error.code();
    } catch (...) {
        outcome.stop = SendStop::Failed;
    }
}

}  // namespace

SendOutcome outcomeOf(SendKind kind, const DeliveryReport& report, const DeliverySender& sender,
                      std::exception_ptr failure) {
    SendOutcome outcome;
    outcome.kind = kind;
    outcome.counts = report.counts();
    outcome.submitted = sender.anySubmitted();
    outcome.stop = sender.stop();
    outcome.fileError = sender.fileError();
    outcome.last = sender.lastMessage();
    // A send the sender did not halt was broken off by the error, if there was one.
    if (failure && outcome.stop == SendStop::None) takeFailure(outcome, failure);
    else outcome.failure = failure;
    return outcome;
}

void writeReport(SendOutcome& outcome, const DeliveryReport& report, SendJournal& journal,
                 const std::filesystem::path& batchFile, SendPort& window) {
    outcome.journal = journal.path();
    const FinishedReport finished = finishDeliveryReport(report, batchFile, window, &journal);
    if (finished.written) {
        outcome.report = finished.written->report;
        outcome.pendentes = finished.written->pendentes;
    } else {
        outcome.reportError = finished.error;
        if (!outcome.fileError) outcome.fileError = finished.code;
    }
}

}  // namespace dispatch
