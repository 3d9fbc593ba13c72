#pragma once
// The next start after a send that never wrote its report: each journal left behind
// (no end record, no live send holding its lock) is turned into that report.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/SendPort.h"

namespace dispatch {

struct RecoveredSend {
    std::filesystem::path journal;
    std::filesystem::path batchFile;
    std::optional<std::filesystem::path> report;
    std::string error;  // why no report could be made (Windows-1252); the journal stays
};

// Reads every journal of `folder` that no running send holds; a journal whose send
// had ended, or that never got as far as its header, just goes.
std::vector<RecoveredSend> recoverInterruptedSends(const std::filesystem::path& folder);

// The operator's notice of one recovered send: "A remessa <name> foi interrompida;
// confira o relatorio de entrega : <path>" (Windows-1252).
std::string interruptedSendNotice(const RecoveredSend& send);

// Recovers the delivery folder's journals, logs "Remessa interrompida : <batch file>" and
// "Relatorio de entrega : <path>" for each, and shows its notice in a plain box.
void recoverAndTell(SendPort& window);

}  // namespace dispatch
