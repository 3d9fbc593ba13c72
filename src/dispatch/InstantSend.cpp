#include "dispatch/InstantSend.h"

#include <string>
#include <utility>

#include "dispatch/DeliveryReportFile.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/Utf8Question.h"
#include "gateway/Literals.h"

namespace dispatch {

InstantSend::InstantSend(gateway::StorePort& store, WindowPort& window, CredentialsSource credentials)
    : store_(store), window_(window), credentials_(std::move(credentials)) {}

void InstantSend::Button1Click() {
    const auto path = window_.chooseFile();
    if (!path) return;
    const auto conversion = askTextConversion(window_, *path);
    if (!conversion) return;

    const auto user = openSendSession(store_, window_, Control::Button1, credentials_);
    if (!user) return;

    DeliveryReport report;
    std::int64_t count = 0;
    try {
        count = sendFile(*user, *path, *conversion, report);
    } catch (...) {
        // The report comes before the error box, as it does before the count box.
        finishDeliveryReport(report, *path, window_);
        throw;
    }
    store_.DisconnectMessageStore();
    finishDeliveryReport(report, *path, window_);
    if (count > 0) window_.showMessage("Foram gravados " + std::to_string(count) + " registros");
    // Button1 stays disabled: one completed send per run of the tool.
}

std::int64_t InstantSend::sendFile(const gateway::ApiUserIdentity& user, const std::filesystem::path& path,
                                   TextConversion conversion, DeliveryReport& report) {
    std::int64_t count = 0;
    logOpening(window_, path, conversion);
    DeliverySender sender(store_, window_, report);
    DeliveryBatch batch;
    {
        RecipientFile file(path, conversion);
        readRecipients(file, window_, LineLog::EveryLine, report,
                       [&](const NumberedLine& line, const ComposedMessage& message) {
            const std::size_t row = report.add(line.number, message.telefone, gateway::kSendNow, line.text);
            batch.append(gateway::NewDocStatement(user.codigo_cliente, user.codigo, gateway::kSendNow,
                                                  message.mensagem, message.telefone, file.layoutLabel()),
                         row);
            ++count;
            if (line.number % kSubmitEvery == 0) {
                window_.logLine("Gravando em " + std::to_string(line.number));
                sender.submit(batch);
            }
        });
    }  // the file is closed before the rest goes out
    if (!batch.isEmpty()) {
        window_.logLine("Gravando final ");
        sender.submitFinal(batch);
    }
    return count;
}

}  // namespace dispatch
