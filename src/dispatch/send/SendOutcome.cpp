#include "dispatch/SendOutcome.h"

#include <stdexcept>
#include <string>

#include "common/CodePage.h"
#include "common/PathText.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/SendPort.h"
#include "dispatch/SendRules.h"

namespace dispatch {
namespace {

constexpr char kScheduledDone[] = "Registros gravados com sucesso !";

common::Cp1252Text notStoredText(const SendOutcome& outcome) {
    const DeliveryCounts& c = outcome.counts;
    common::Cp1252Text text(outcome.last.text);
    if (!text.empty()) text += "\r\n";
    // Before the count, so the box's closing full stop never lands on the path.
    if (outcome.pendentes) text += pendentesLine(*outcome.pendentes) + "\r\n";
    text += common::Cp1252Text::number(c.naoGravado) + " registro(s) nao gravado(s) e " +
            common::Cp1252Text::number(c.incerto) + " incerto(s): confira o relatorio de entrega";
    if (c.incerto > 0) text += common::Cp1252Text("\r\n") + kIncertoAdvice;
    return text;
}

}  // namespace

SendOutcome::Ending SendOutcome::ending() const {
    if (interrupted()) return Ending::Stopped;
    // A send that never got a round trip out sent nothing, unless the opt-out list kept
    // back every recipient: that send did all it owed.
    if (!submitted && !onlyListed()) return Ending::NothingSent;
    if (!report || counts.naoGravado > 0 || counts.incerto > 0) return Ending::SomeNotStored;
    return Ending::AllStored;
}

void SendOutcome::tell(SendPort& window) const {
    if (!report)
        throw std::runtime_error(("Relatorio de entrega nao gravado : " + common::Cp1252Text(reportError) + "\r\n" +
                                  codepage::fromUtf8(common::pathText(journal)))
                                     .bytes());
    if (failure) std::rethrow_exception(failure);
    if (counts.naoGravado > 0 || counts.incerto > 0) throw std::runtime_error(notStoredText(*this).bytes());
    if (onlyListed()) {
        window.showMessage(kOnlyListed);
    } else if (kind == SendKind::Scheduled) {
        window.showMessage(withListedLine(kScheduledDone, counts));
    } else if (counts.gravado > 0) {
        // The instant send's box counts what was stored; listed recipients were never owed.
        window.showMessage(
            withListedLine("Foram gravados " + common::Cp1252Text::number(counts.gravado) + " registros", counts));
    }
}

common::Cp1252Text withListedLine(common::Cp1252Text text, const DeliveryCounts& counts) {
    if (counts.bloqueado > 0) text += "\r\n" + common::Cp1252Text::number(counts.bloqueado) + " na lista de bloqueio";
    return text;
}

}  // namespace dispatch
