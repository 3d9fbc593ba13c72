#include "dispatch/ScheduledSend.h"

#include <exception>
#include <utility>
#include <vector>

#include "dispatch/FileFingerprint.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/RunningSend.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduleText.h"
#include "dispatch/SendTexts.h"
#include "dispatch/UnreadLines.h"
#include "dispatch/Utf8Question.h"
#include "gateway/Literals.h"

namespace dispatch {

namespace {

constexpr char kUnreadableDate[] = "Existem(m) campo(s) em formato de data invalido, confira !";
constexpr char kTotalDiffers[] =
    "Total de registros do arquivo \xE9 DIFERENTE da programa\xE7\xE3o de envio, confira !";
constexpr char kConfirmation[] = "Deseja realmente enviar a vuvaz ev OZE ?";
constexpr char kFileChanged[] = "O arquivo foi alterado depois de selecionado, selecione-o novamente !";
// More rows than this are not named one by one.
constexpr std::size_t kRowsNamed = 10;

// Which rows of the schedule to put right, counting from 1 as the sending-hours box does.
common::Cp1252Text unreadableRowsText(const std::vector<std::size_t>& rows) {
    common::Cp1252Text numbers;
    for (std::size_t i = 0; i < rows.size() && i < kRowsNamed; ++i) {
        if (i > 0) numbers += ", ";
        numbers += common::Cp1252Text::number(static_cast<long long>(rows[i]));
    }
    if (rows.size() > kRowsNamed) numbers += ", ...";
    return rows.size() == 1 ? "A linha " + numbers + " da programa\xE7\xE3o tem data ou hora inv\xE1lida"
                            : "As linhas " + numbers + " da programa\xE7\xE3o t\xEAm data ou hora inv\xE1lida";
}

}  // namespace

ScheduledSend::ScheduledSend(gateway::StorePort& store, SchedulePort& window, ScheduleTable& tmp, MessageTable& dados,
                             const ChosenFile& chosen, CredentialsSource credentials)
    : store_(store), window_(window), tmp_(tmp), dados_(dados), chosen_(chosen), credentials_(std::move(credentials)) {}

ScheduledSend::CheckResult ScheduledSend::checkSchedule() {
    window_.commitScheduleEdit();
    ScheduleViewPaused quiet(window_);
    CheckResult result;
    for (const ScheduleRow& row : tmp_.fromFirst()) {
        result.total += row.qtdValue();
        // A row without a date does not read either: "// 14:30" is no send date.
        result.rows.push_back(row);
        if (!readScheduleDateTime(scheduleEntryText(row))) {
            result.readable = false;
            result.unreadable.push_back(result.rows.size());
        }
    }
    return result;
}

void ScheduledSend::run() {
    outcome_ = SendOutcome{};
    outcome_.kind = SendKind::Scheduled;
    if (!chosen_.chosen()) return;

    const CheckResult check = checkSchedule();
    if (!check.readable) {
        window_.showMessage(kUnreadableDate + ("\r\n" + unreadableRowsText(check.unreadable)));
        return;
    }
    const std::int64_t expected = chosen_.qtd_destinos;
    if (check.total != expected) {
        window_.showMessage(kTotalDiffers);
        return;
    }
    if (!scheduleInHours(store_, window_, rules_, check.rows)) return;
    // Only an explicit Yes sends; a box closed any other way does not.
    if (!window_.askConfirmation(kConfirmation)) return;
    const auto list = openOptOutList(window_, rules_);
    if (!list) return;

    const auto path = chosen_.arq_programado;
    JournalHeader header;
    header.batchFile = path;
    header.fingerprint = chosen_.fingerprint;
    header.conversion = chosen_.conversion;
    header.scheduled = true;
    for (const ScheduleRow& row : check.rows) header.schedule.push_back({row.qtdValue(), scheduleText(row)});
    const auto send = RunningSend::open(store_, window_, credentials_, std::move(header));
    if (!send) return;

    bool sent = false;
    std::exception_ptr failure;
    try {
        sent = sendChosenFile(*send, check.rows, expected, *list);
    } catch (...) {
        failure = std::current_exception();
    }
    // The messages, and the temporary file that may hold most of them, go with the send:
    // nothing reads them afterwards, and recovery works from the journal and the copy alone.
    dados_.close();
    if (!failure && !sent) {
        // Nothing went out, and the rows read came from a file the operator did not choose.
        send->discard();
        window_.setSendAvailable(true);
        window_.showMessage(kFileChanged);
        return;
    }
    // The report comes before the last box, whichever it is.
    outcome_ = send->end(SendKind::Scheduled, path, failure);
    outcome_.tell(window_);
    // Its start control stays off until the mode is switched off and on.
}

bool ScheduledSend::sendChosenFile(RunningSend& send, const std::vector<ScheduleRow>& rows, std::int64_t expected,
                                   const OptOutList& list) {
    const auto& chosen = chosen_.fingerprint;
    const auto content = send.contentPrint();
    std::string layoutLabel;
    std::vector<bool> listed;
    const std::int64_t loaded = loadMessages(send.fileToRead(), layoutLabel, list, listed, send.report());
    // Another file, even with the same count, would send what the operator did not choose;
    // the copy read is the file as it is now.
    const bool same = chosen && content && content->size == chosen->size && content->hash == chosen->hash;
    if (loaded != expected || !same) {
        window_.logLine("Arquivo alterado depois de selecionado : " + common::Cp1252Text::number(loaded) +
                        " registro(s) lido(s), " + common::Cp1252Text::number(expected) + " programado(s)");
        return false;
    }
    if (loaded > 0) distribute(send.user(), layoutLabel, rows, listed, send.report(), send.sender());
    return true;
}

std::int64_t ScheduledSend::loadMessages(const std::filesystem::path& copy, std::string& layoutLabel,
                                         const OptOutList& list, std::vector<bool>& listed, DeliveryReport& report) {
    std::int64_t loaded = 0;
    dados_.close();
    dados_.open();
    const auto& path = chosen_.arq_programado;
    const TextConversion conversion = chosen_.conversion;
    logOpening(window_, path, conversion);
    RecipientFile file(copy, conversion);
    try {
        readRecipients(file, window_, LineLog::EveryHundredth, report,
                       [&](const NumberedLine& line, const ComposedMessage& message) {
                           ++loaded;
                           dados_.append(message.telefone, message.mensagem);
                           const ReportRow row = report.add(line.number, message.telefone, std::string(), line.text);
                           listed.push_back(keptBackByList(list, message.telefone, line.number, window_));
                           // Marked at once, so a read that fails further on never names it pending.
                           if (listed.back()) report.mark(row, Situacao::Bloqueado, kDetalheBloqueado);
                       });
    } catch (const batch::FileError& error) {
        failOnUnreadLine(report, file, path, std::string(), error);
    }
    layoutLabel = file.layoutLabel();
    return loaded;
}

void ScheduledSend::distribute(const gateway::ApiUserIdentity& user, const std::string& layoutLabel,
                               const std::vector<ScheduleRow>& rows, const std::vector<bool>& listed,
                               DeliveryReport& report, DeliverySender& sender) {
    // Each message's send time is known before the walk, so rows never reached still show theirs.
    {
        ReportRow message;
        for (const ScheduleRow& row : rows) {
            const std::string when = scheduleText(row);
            for (RowPosition position(1); position <= row.lastPosition() && message < report.end();
                 ++position, ++message)
                report.setEnvio(message, when);
        }
        // Written down with their send times, before anything goes out.
        for (std::size_t at = 0; at < listed.size() && ReportRow(at) < report.end(); ++at)
            if (listed[at]) sender.keepBack(ReportRow(at));
    }
    {
        ScheduleViewPaused quiet(window_);
        // One pass over dados for all the rows. dados, `listed` and the report hold the file's
        // recipients in the same order from 0: a message's report row has its index.
        std::size_t next = 0;
        std::int64_t shown = 0;
        const auto progressed = [&](std::size_t dealtWith) {
            if (static_cast<std::int64_t>(dealtWith) == shown) return;
            shown = static_cast<std::int64_t>(dealtWith);
            window_.progressed(shown);
        };
        for (const ScheduleRow& row : rows) {
            const RowPosition last = row.lastPosition();
            const std::string when = scheduleText(row);
            const std::string sendAt = gateway::SqlStr(when);
            DeliveryBatch batch;
            for (RowPosition position(1); position <= last; ++position, ++next) {
                try {
                    // A listed recipient keeps its place in the row: the quantities stay as typed.
                    if (next >= listed.size() || !listed[next]) {
                        const MessageRow& message = dados_.row(next);
                        batch.append(gateway::NewDocStatement(user.codigo_cliente, user.codigo, sendAt,
                                                              message.mensagem, message.telefone, layoutLabel),
                                     ReportRow(next));
                    }
                    if (position.isMultipleOf(kSubmitEvery)) {
                        if (!batch.isEmpty()) {
                            // After a broken link nothing more goes out: no line says it is being written.
                            if (!sender.halted())
                                window_.logLine("Gravando em " + common::Cp1252Text::number(position.value()) + " as " +
                                                common::Cp1252View(when));
                            sender.SubmitBatch(batch);
                        }
                        progressed(next + 1);
                    }
                } catch (const std::exception&) {
                    window_.logLine(kSubmissionFailed);
                }
            }
            bool whole = true;
            if (!batch.isEmpty()) {
                if (!sender.halted()) window_.logLine("Gravando final as " + common::Cp1252Text(when));
                whole = sender.SubmitFinal(batch);
            }
            // A row of listed recipients only is dealt with too.
            progressed(next);
            // A row that did not go out whole ends the send; a stop still walks the
            // rest, so every recipient it kept back is named as such.
            if (!whole && !sender.interrupted()) {
                sender.stopAfterRefusedRow();
                return;
            }
        }
    }
    tmp_.close();  // the schedule is used up
    // Every recipient had its slot and was dealt with: none is left without one.
    if (!sender.interrupted()) {
        std::int64_t total = 0;
        for (const ScheduleRow& row : rows) total += row.qtdValue();
        window_.showScheduleCount(scheduleReport(total, 0));
    }
}

}  // namespace dispatch
