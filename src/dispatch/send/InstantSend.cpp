#include "dispatch/InstantSend.h"

#include <string>
#include <utility>

#include "dispatch/FileFingerprint.h"
#include "dispatch/FileHazards.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/RunningSend.h"
#include "dispatch/UnreadLines.h"
#include "dispatch/Utf8Question.h"
#include "gateway/Literals.h"

namespace dispatch {

InstantSend::InstantSend(gateway::StorePort& store, SendPort& window, CredentialsSource credentials)
    : store_(store), window_(window), credentials_(std::move(credentials)) {}

void InstantSend::run() {
    outcome_ = SendOutcome{};
    // Asked before anything else, so an operator who says Nao has picked nothing in vain.
    if (!instantSendInHours(store_, window_, rules_)) return;
    const auto path = window_.chooseFile();
    if (!path) return;
    const auto conversion = askTextConversion(window_, *path);
    if (!conversion) return;
    if (!acceptFileHazards(window_, *path)) return;
    const auto list = openOptOutList(window_, rules_);
    if (!list) return;

    JournalHeader header;
    header.batchFile = *path;
    // The original's fingerprint comes with its copy: the file is read once for both.
    header.conversion = *conversion;
    const auto send = RunningSend::open(store_, window_, credentials_, std::move(header));
    if (!send) return;
    send->sender().overlapWith(runner_);

    std::exception_ptr failure;
    try {
        sendFile(*send, *path, *conversion, *list);
    } catch (...) {
        failure = std::current_exception();
    }
    // The report comes before the last box, whichever it is.
    outcome_ = send->end(SendKind::Instant, *path, failure);
    outcome_.tell(window_);
    // Its start control stays off: one completed send per run of the tool.
}

std::int64_t InstantSend::sendFile(RunningSend& send, const std::filesystem::path& path, TextConversion conversion,
                                   const OptOutList& list) {
    const gateway::ApiUserIdentity& user = send.user();
    DeliveryReport& report = send.report();
    DeliverySender& sender = send.sender();
    std::int64_t count = 0;
    std::int64_t dealtWith = 0;
    logOpening(window_, path, conversion);
    // Lines read while a submission is on the wire show once its outcome is in.
    gateway::LogSink& log = sender.lineLog();
    DeliveryBatch batch;
    {
        // The log names the operator's file; the lines come from the send's own copy.
        RecipientFile file(send.fileToRead(), conversion);
        try {
            readRecipients(
                file, log, LineLog::EveryLine, report, [&](const NumberedLine& line, const ComposedMessage& message) {
                    const ReportRow row = report.add(line.number, message.telefone, gateway::kSendNow, line.text);
                    if (keptBackByList(list, message.telefone, line.number, log)) {
                        sender.keepBack(row);
                    } else {
                        batch.append(gateway::NewDocStatement(user.codigo_cliente, user.codigo, gateway::kSendNow,
                                                              message.mensagem, message.telefone, file.layoutLabel()),
                                     row);
                        ++count;
                    }
                    window_.progressed(++dealtWith);  // a listed recipient is dealt with too
                    // The file's lines set the submissions, listed ones too; the one on the
                    // wire is settled first, as what it leaves behind goes out with this one.
                    if (line.number.isMultipleOf(kSubmitEvery)) {
                        sender.settleInFlight(batch);
                        if (!batch.isEmpty()) {
                            // After a broken link nothing more goes out: no line says it is being written.
                            if (!sender.halted())
                                log.logLine("Gravando em " + common::Cp1252Text::number(line.number.value()));
                            sender.SubmitBatch(batch);
                        }
                    } else {
                        sender.poll(batch);
                    }
                });
        } catch (const batch::FileError& error) {
            // The submission on the wire still gets its outcome; then nothing more goes out,
            // and every line left is named.
            sender.settleInFlight(batch);
            failOnUnreadLine(report, file, path, gateway::kSendNow, error);
        } catch (...) {
            // A file that fails in mid-read still leaves the submission on the wire its outcome.
            sender.settleInFlight(batch);
            throw;
        }
    }  // the file is closed before the rest goes out
    sender.settleInFlight(batch);
    if (!batch.isEmpty()) {
        if (!sender.halted()) log.logLine("Gravando final ");
        sender.SubmitFinal(batch);
    }
    return count;
}

}  // namespace dispatch
