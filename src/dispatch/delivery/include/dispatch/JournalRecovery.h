#pragma once
// The next start after a send that never wrote its report: each journal left behind
// (no end record, no live send holding its lock) is turned into that report. What
// cannot be read is kept, never deleted, and never taken for "not sent".
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/DeliveryReport.h"
#include "dispatch/SendPort.h"

namespace dispatch {

// The detail of a row the damaged journal can no longer account for.
inline constexpr const char* kJournalDamaged = "diario danificado";

struct RecoveredSend {
    std::filesystem::path journal;
    std::filesystem::path batchFile;
    std::optional<std::filesystem::path> report;
    std::optional<std::filesystem::path> pendentes;
    DeliveryCounts counts;  // of the report, when one was made
    std::string error;      // why no report could be made (Windows-1252); the journal stays
    // Where a damaged journal was kept; with no report, its header could not be read at all.
    std::optional<std::filesystem::path> damagedJournal;
};

// Reads every journal of `folder` that no running send holds. A journal whose send had
// ended, or whose report is already there, just goes, with its batch copy; so does a
// journal or copy left by a send that never got as far as publishing its journal.
std::vector<RecoveredSend> recoverInterruptedSends(const std::filesystem::path& folder);

// The operator's notice of one recovered send (Windows-1252): "A remessa <name> foi
// interrompida; confira o relatorio de entrega : <path>", then the report's counts, the
// pendentes file and, for incerto rows, what to do with them; or for a journal that could
// not be read "O diario de remessa <name> esta danificado e foi guardado em <path>; confira
// no banco o que foi gravado antes de reenviar".
common::Cp1252Text interruptedSendNotice(const RecoveredSend& send);

// Recovers the delivery folder's journals, logs "Remessa interrompida : <batch file>",
// "Relatorio de entrega : <path>", "Pendentes : <path>" and "Diario de remessa danificado :
// <path>" as they apply, and shows each notice in an error box.
void recoverAndTell(SendPort& window);

}  // namespace dispatch
