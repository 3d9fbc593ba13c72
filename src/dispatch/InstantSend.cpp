#include "dispatch/InstantSend.h"

#include <string>
#include <utility>

#include "dispatch/MessageStatement.h"
#include "dispatch/RecipientFile.h"
#include "gateway/CodePage.h"
#include "gateway/StatementBatch.h"
#include "gateway/Submission.h"

namespace dispatch {

InstantSend::InstantSend(gateway::MessageStore& store, WindowPort& window, CredentialsSource credentials)
    : store_(store), window_(window), credentials_(std::move(credentials)) {}

void InstantSend::Button1Click() {
    const auto path = window_.chooseFile();
    if (!path) return;

    const auto user = openSendSession(store_, window_, Control::Button1, credentials_);
    if (!user) return;

    const std::int64_t count = sendFile(*user, *path);
    store_.DisconnectMessageStore();
    if (count > 0) window_.showMessage("Foram gravados " + std::to_string(count) + " registros");
    // Button1 stays disabled: one completed send per run of the tool.
}

std::int64_t InstantSend::sendFile(const gateway::ApiUserIdentity& user, const std::filesystem::path& path) {
    std::int64_t count = 0;
    window_.logLine("Abrindo arquivo : " + codepage::fromUtf8(path.string()));
    gateway::StatementBatch batch;
    {
        RecipientFile file(path);
        while (auto line = file.next()) {
            window_.logLine("Analisando linha : (" + std::to_string(line->number) + ") " + line->text);
            if (!line->isRecipient()) continue;
            const ComposedMessage message = file.compose(*line);
            batch.append(messageStatement(user, kSendNow, message.mensagem, message.telefone, file.layoutLabel()));
            ++count;
            if (line->number % kSubmitEvery == 0) {
                window_.logLine("Gravando em " + std::to_string(line->number));
                gateway::SubmitBatch(store_, batch, gateway::FailurePolicy::LogAndGoOn, window_);
            }
        }
    }  // the file is closed before the rest goes out
    if (!batch.isBlank()) {
        window_.logLine("Gravando final ");
        gateway::SubmitFinal(store_, batch, window_);
    }
    return count;
}

}  // namespace dispatch
