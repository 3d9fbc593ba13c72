#pragma once
// The opening and the end every send shares around its round trips: the journal
// that must exist before anything goes out, and the report and last box after.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SendOutcome.h"
#include "dispatch/SendPort.h"

namespace dispatch {

inline constexpr char kNoReportPlace[] = "Nada foi enviado: o relatorio de entrega nao pode ser gravado, confira !";

// The layout label and the template of a file, for the journal's header; empty when unreadable.
void readFileHead(const std::filesystem::path& path, TextConversion conversion, JournalHeader& header);

// Writes the report, fills `outcome` and gives the send's last word: throws the error
// box's text when the report could not be written or when any recipient is not stored,
// rethrows `failure` (a file that could not be read) otherwise; returns normally only
// when the caller may show its success box.
void endSend(const DeliveryReport& report, const DeliverySender& sender, SendJournal& journal,
             const std::filesystem::path& batchFile, SendPort& window, SendOutcome& outcome,
             std::exception_ptr failure);

// A success box's text, with "N na lista de bloqueio" on a second line when the list kept any back.
common::Cp1252Text withListedLine(common::Cp1252Text text, const DeliveryCounts& counts);

}  // namespace dispatch
