/*
 * Runs one immediate send from the choice of the file to the final report. The user's answers come
 * first, then the journal is opened, then the database session, and only then does sendFile read
 * recipients, adding each to the report and its statement to a batch that the sender submits in
 * groups. Whatever ends the sending, endSend gets the report, the journal and the failure, if
 * there was one.
 */
#include "dispatch/InstantSend.h"

#include <string>
#include <utility>

#include "dispatch/FileFingerprint.h"
#include "dispatch/FileHazards.h"
#include "dispatch/SendEnd.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/Utf8Question.h"
#include "gateway/Literals.h"

namespace dispatch {

InstantSend::InstantSend(gateway::StorePort& store, SendPort& window, CredentialsSource credentials)
    : store_(store), window_(window), credentials_(std::move(credentials)) {}

void InstantSend::run() {
    // Cleared first, so a run given up at one of the questions does not show the outcome of an
    // earlier one.
    outcome_ = SendOutcome{};
    const auto path = window_.chooseFile();
    if (!path) return;
    const auto conversion = askTextConversion(window_, *path);
    if (!conversion) return;
    if (!acceptFileHazards(window_, *path)) return;

    JournalHeader header;
    header.batchFile = *path;
    // Taken before the recipients are read: if the file changes later, recovery sees a mismatch
    // and relies on the rows in the journal.
    header.fingerprint = fingerprintFile(*path);
    header.conversion = *conversion;
    readFileHead(*path, *conversion, header);
    auto journal = openSendJournal(window_, std::move(header));
    if (!journal) return;

    const auto user = openSendSession(store_, window_, credentials_);
    if (!user) {
        // Nothing has gone out yet, so there is no send for a later start to recover.
        journal->discard();
        return;
    }

    DeliveryReport report;
    DeliverySender sender(store_, window_, report, &*journal, [this] { return window_.stopRequested(); });
    std::exception_ptr failure;
    try {
        sendFile(*user, *path, *conversion, report, sender);
    } catch (...) {
        // Held back instead of passed on, so that endSend still runs for the rows already handled.
        failure = std::current_exception();
    }
    // Only a send that stored everything closes its session; any other leaves it as it ended.
    if (!failure && report.counts().naoGravado == 0 && report.counts().incerto == 0) store_.DisconnectMessageStore();
    // The report comes before the last box, whichever it is.
    endSend(report, sender, *journal, *path, window_, outcome_, failure);
    if (outcome_.counts.gravado > 0)
        window_.showMessage("Foram gravados " + std::to_string(outcome_.counts.gravado) + " registros");
    // Its start control stays off: one completed send per run of the tool.
}

std::int64_t InstantSend::sendFile(const gateway::ApiUserIdentity& user, const std::filesystem::path& path,
                                   TextConversion conversion, DeliveryReport& report, DeliverySender& sender) {
    std::int64_t count = 0;
    logOpening(window_, path, conversion);
    DeliveryBatch batch;
    {
        RecipientFile file(path, conversion);
        readRecipients(file, window_, LineLog::EveryLine, report,
                       [&](const NumberedLine& line, const ComposedMessage& message) {
            // The report row comes first because its index travels with the statement; the sender
            // marks the result under that index.
            const std::size_t row = report.add(line.number, message.telefone, gateway::kSendNow, line.text);
            batch.append(gateway::NewDocStatement(user.codigo_cliente, user.codigo, gateway::kSendNow,
                                                  message.mensagem, message.telefone, file.layoutLabel()),
                         row);
            ++count;
            window_.progressed(count);
            // Goes by the line's number in the file, not by the count of recipients, so the groups
            // differ in size when other lines stand between them.
            if (line.number % kSubmitEvery == 0) {
                window_.logLine("Gravando em " + std::to_string(line.number));
                sender.SubmitBatch(batch);
            }
        });
    }  // the file is closed before the rest goes out
    if (!batch.isEmpty()) {
        window_.logLine("Gravando final ");
        sender.SubmitFinal(batch);
    }
    return count;
}

}  // namespace dispatch
