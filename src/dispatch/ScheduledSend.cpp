#include "dispatch/ScheduledSend.h"

#include <exception>
#include <utility>
#include <vector>

#include "dispatch/MessageStatement.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduleText.h"
#include "gateway/CodePage.h"
#include "gateway/Literals.h"
#include "gateway/StatementBatch.h"
#include "gateway/Submission.h"

namespace dispatch {

namespace {

constexpr const char* kNoFileCaption = "Arquivo : Selecionar";
constexpr const char* kUnreadableDate = "Existem(m) campo(s) em formato de data invalido, confira !";
constexpr const char* kTotalDiffers =
    "Total de registros do arquivo \xE9 DIFERENTE da programa\xE7\xE3o de envio, confira !";
constexpr const char* kConfirmation = "Deseja realmente enviar a vuvaz ev OZE ?";
constexpr const char* kFileChanged = "O arquivo foi alterado depois de selecionado, selecione-o novamente !";
constexpr const char* kDone = "Registros gravados com sucesso !";

}  // namespace

ScheduledSend::ScheduledSend(gateway::MessageStore& store, SchedulePort& window, ScheduleTable& tmp,
                             MessageTable& dados, CredentialsSource credentials)
    : store_(store), window_(window), tmp_(tmp), dados_(dados), credentials_(std::move(credentials)) {}

ScheduledSend::CheckResult ScheduledSend::checkSchedule() {
    window_.commitGridEdit();
    GridUpdatesSuspended quiet(window_);
    CheckResult result;
    for (const ScheduleRow& row : tmp_.fromFirst()) {
        result.total += row.qtdValue();
        // A row without a date does not read either: "// 14:30" is no send date.
        if (!readScheduleDateTime(scheduleEntryText(row))) result.readable = false;
    }
    return result;
}

void ScheduledSend::Button5Click() {
    if (window_.button2Caption() == kNoFileCaption) return;

    const CheckResult check = checkSchedule();
    if (!check.readable) {
        window_.showMessage(kUnreadableDate);
        return;
    }
    const std::int64_t expected = window_.qtdDestinosValue();
    if (check.total != expected) {
        window_.showMessage(kTotalDiffers);
        return;
    }
    // Only an explicit Yes sends; a box closed any other way does not.
    if (!window_.askConfirmation(kConfirmation)) return;

    const auto user = openSendSession(store_, window_, Control::Button5, credentials_);
    if (!user) return;

    std::string layoutLabel;
    const std::int64_t loaded = loadMessages(layoutLabel);
    // A file changed since it was counted would send messages twice or leave some out.
    if (loaded != expected) {
        store_.DisconnectMessageStore();
        window_.setEnabled(Control::Button5, true);
        window_.logLine("Arquivo alterado depois de selecionado : " + std::to_string(loaded) +
                        " registro(s) lido(s), " + std::to_string(expected) + " programado(s)");
        window_.showMessage(kFileChanged);
        return;
    }
    if (loaded > 0) distribute(*user, layoutLabel);
    store_.DisconnectMessageStore();
    window_.showMessage(kDone);
    // Button5 stays disabled until the mode is switched off and on.
}

std::int64_t ScheduledSend::loadMessages(std::string& layoutLabel) {
    std::int64_t loaded = 0;
    dados_.close();
    dados_.open();
    const auto path = window_.arqProgramadoPath();
    window_.logLine("Abrindo arquivo : " + codepage::fromUtf8(path.string()));
    RecipientFile file(path);
    while (auto line = file.next()) {
        if (line->number % kLogEveryLine == 0) {
            window_.logLine("Analisando linha : (" + std::to_string(line->number) + ") " + line->text);
        }
        if (!line->isRecipient()) continue;
        const ComposedMessage message = file.compose(*line);
        ++loaded;
        dados_.append(message.telefone, message.mensagem);
    }
    layoutLabel = file.layoutLabel();
    return loaded;
}

void ScheduledSend::distribute(const gateway::ApiUserIdentity& user, const std::string& layoutLabel) {
    {
        GridUpdatesSuspended quiet(window_);
        // The rows as they stand now: the log lines below let the window run, and its edits
        // must not pull the rows from under the walk.
        const auto first = tmp_.fromFirst();
        const std::vector<ScheduleRow> rows(first.begin(), first.end());
        std::size_t next = 0;  // one pass over dados for all the rows
        for (const ScheduleRow& row : rows) {
            const std::int32_t qtd = row.qtdValue();
            const std::string when = scheduleText(row);
            const std::string sendAt = gateway::SqlStr(when);
            gateway::StatementBatch batch;
            for (std::int32_t position = 1; position <= qtd; ++position, ++next) {
                try {
                    const MessageRow& message = dados_.row(next);
                    batch.append(messageStatement(user, sendAt, message.mensagem, message.telefone, layoutLabel));
                    if (position % kSubmitEvery == 0) {
                        window_.logLine("Gravando em " + std::to_string(position) + " as " + when);
                        gateway::SubmitBatch(store_, batch, gateway::FailurePolicy::LogAndGoOn, window_);
                    }
                } catch (const std::exception&) {
                    window_.logLine("Erro na gravacao do registro");
                }
            }
            if (!batch.isBlank()) {
                window_.logLine("Gravando final as " + when);
                gateway::SubmitFinal(store_, batch, window_);
            }
        }
    }
    tmp_.close();  // the schedule is used up
}

}  // namespace dispatch
