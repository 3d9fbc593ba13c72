#include "dispatch/SendEnd.h"

#include <ctime>
#include <stdexcept>
#include <string>

#include "common/LocalTime.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/ShownPath.h"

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

void endSend(const DeliveryReport& report, const DeliverySender& sender, SendJournal& journal,
             const std::filesystem::path& batchFile, SendPort& window, SendOutcome& outcome,
             std::exception_ptr failure) {
    outcome.counts = report.counts();
    outcome.submitted = sender.anySubmitted();
    outcome.interrupted = sender.interrupted();
    outcome.linkLost = sender.linkLost();
    outcome.lastMessage = sender.lastMessage();
    const FinishedReport finished = finishDeliveryReport(report, batchFile, window, &journal);
    if (finished.written) {
        outcome.report = finished.written->report;
        outcome.pendentes = finished.written->pendentes;
    }
    outcome.reportError = finished.error;
    if (!finished.written)
        throw std::runtime_error("Relatorio de entrega nao gravado : " + finished.error + "\r\n" +
                                 pathText(journal.path()).bytes());
    if (failure) std::rethrow_exception(failure);
    const DeliveryCounts& c = outcome.counts;
    if (c.naoGravado > 0 || c.incerto > 0) {
        std::string text = outcome.lastMessage;
        if (!text.empty()) text += "\r\n";
        // Before the count, so the box's closing full stop never lands on the path.
        if (outcome.pendentes) text += pendentesLine(*outcome.pendentes).bytes() + "\r\n";
        text += std::to_string(c.naoGravado) + " registro(s) nao gravado(s) e " + std::to_string(c.incerto) +
                " incerto(s): confira o relatorio de entrega";
        if (c.incerto > 0) text += std::string("\r\n") + kIncertoAdvice;
        throw std::runtime_error(text);
    }
}

common::Cp1252Text withListedLine(common::Cp1252Text text, const DeliveryCounts& counts) {
    if (counts.bloqueado > 0) text += "\r\n" + common::Cp1252Text::number(counts.bloqueado) + " na lista de bloqueio";
    return text;
}

}  // namespace dispatch
