#pragma once
// The delivery report on disk: where it goes, its name, and the two log lines
// that tell the operator about it.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "dispatch/DeliveryNames.h"
#include "dispatch/DeliveryReport.h"
#include "gateway/LogSink.h"

namespace dispatch {

class SendJournal;

// $XDG_DATA_HOME/remessa/entregas, or ~/.local/share/remessa/entregas.
std::filesystem::path defaultDeliveryFolder();

struct WrittenReport {
    std::filesystem::path report;
    std::optional<std::filesystem::path> pendentes;  // only when a recipient is nao_gravado
};

// <baseName>.csv and, when needed, <baseName>-pendentes.txt in `folder`, each written
// to a temporary file, synced and renamed into place, never over another file: either
// both are there whole or neither is. Throws common::FileFailure with the reason (Windows-1252).
WrittenReport writeDeliveryReport(const DeliveryReport& report, const std::filesystem::path& folder,
                                  const std::string& baseName);

// As above, named AAAAMMDD-HHMMSS-<batch file name without extension> (-2, -3, ... when
// taken), in `folder` (created owner-only).
WrittenReport writeDeliveryReport(const DeliveryReport& report, const std::filesystem::path& folder,
                                  const std::filesystem::path& batchFile, const std::tm& localTime);

// "N gravado(s), M nao gravado(s), K incerto(s)", and ", B bloqueado(s)" when B > 0.
common::Cp1252Text deliveryCountsText(const DeliveryCounts& counts);
// "Entrega : " and the counts.
common::Cp1252Text deliveryCountsLine(const DeliveryCounts& counts);

// "Pendentes : <path>": the batch file to send next, named wherever one is written.
common::Cp1252Text pendentesLine(const std::filesystem::path& pendentes);
// What the operator does before an incerto recipient goes out again: a resend could deliver it twice.
inline constexpr char kIncertoAdvice[] = "confira no banco os registros incertos antes de reenviar";

struct FinishedReport {
    std::optional<WrittenReport> written;
    std::string error;     // why it was not written (Windows-1252)
    std::error_code code;  // the system's code for it, when a file call failed
};

// Writes the report (under the journal's name, then the journal goes) and logs "Entrega : ...",
// "Relatorio de entrega : <path>" and, when written, "Pendentes : <path>"; or "Relatorio de
// entrega nao gravado : <reason>";
// never throws, so the send's own end still shows. Without a journal the report is named
// after the batch file and the time.
FinishedReport finishDeliveryReport(const DeliveryReport& report, const std::filesystem::path& batchFile,
                                    gateway::LogSink& log, SendJournal* journal = nullptr);

}  // namespace dispatch
