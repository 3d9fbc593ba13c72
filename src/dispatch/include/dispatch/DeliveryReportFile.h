#pragma once
// The delivery report on disk: where it goes, its name, and the two log lines
// that tell the operator about it.
#include <ctime>
#include <filesystem>
#include <optional>

#include "dispatch/DeliveryReport.h"
#include "gateway/LogSink.h"

namespace dispatch {

// $XDG_DATA_HOME/remessa/entregas, or ~/.local/share/remessa/entregas.
std::filesystem::path defaultDeliveryFolder();

struct WrittenReport {
    std::filesystem::path report;
    std::optional<std::filesystem::path> pendentes;  // only when a recipient is nao_gravado
};

// AAAAMMDD-HHMMSS-<batch file name without extension>.csv and, when needed,
// ...-pendentes.txt, in `folder` (created owner-only), each file owner-only and
// never overwriting another. Throws std::runtime_error with the reason (Windows-1252).
WrittenReport writeDeliveryReport(const DeliveryReport& report, const std::filesystem::path& folder,
                                  const std::filesystem::path& batchFile, const std::tm& localTime);

// Writes the report and logs "Entrega : ..." and "Relatorio de entrega : <path>", or
// "Relatorio de entrega nao gravado : <reason>"; never throws, so the send's own end still shows.
void finishDeliveryReport(const DeliveryReport& report, const std::filesystem::path& batchFile,
                          gateway::LogSink& log);

}  // namespace dispatch
