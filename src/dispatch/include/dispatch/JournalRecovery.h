#pragma once
// The next start after a send that never wrote its report: each journal left behind
// (no end record, no live send holding its lock) is turned into that report.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/DeliveryReport.h"
#include "dispatch/SendPort.h"

namespace dispatch {

struct RecoveredSend {
    std::filesystem::path journal;
    std::filesystem::path batchFile;
    std::optional<std::filesystem::path> report;
    std::optional<std::filesystem::path> pendentes;
    DeliveryCounts counts;  // of the report, when one was made
    std::string error;      // why no report could be made (Windows-1252); the journal stays
};

// Reads every journal of `folder` that no running send holds; a journal whose send
// had ended, or that never got as far as its header, just goes.
std::vector<RecoveredSend> recoverInterruptedSends(const std::filesystem::path& folder);

// The operator's notice of one recovered send: "A remessa <name> foi interrompida;
// confira o relatorio de entrega : <path>", then the report's counts, the pendentes file
// and, for incerto rows, what to do with them (Windows-1252).
std::string interruptedSendNotice(const RecoveredSend& send);

// Recovers the delivery folder's journals, logs "Remessa interrompida : <batch file>",
// "Relatorio de entrega : <path>" and "Pendentes : <path>" for each, and shows its notice
// in an error box.
void recoverAndTell(SendPort& window);

}  // namespace dispatch
