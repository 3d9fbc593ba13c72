#pragma once
// The opening and the end every send shares around its round trips: the journal
// that must exist before anything goes out, and the report and the outcome after.
#include <exception>
#include <filesystem>
#include <string>

#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SendOutcome.h"
#include "dispatch/SendPort.h"

namespace dispatch {

inline constexpr char kNoReportPlace[] = "Nada foi enviado: o relatorio de entrega nao pode ser gravado, confira !";

// The layout label and the template of a file, for the journal's header; empty when unreadable.
void readFileHead(const std::filesystem::path& path, TextConversion conversion, JournalHeader& header);

// What became of the send by the time its round trips are over: the report's counts, the
// sender's stop and last message, and `failure`, the error that broke the send off, if any.
SendOutcome outcomeOf(SendKind kind, const DeliveryReport& report, const DeliverySender& sender,
                      std::exception_ptr failure);
// Writes the report under the journal's name and puts where it went, or why it did not, into
// `outcome`. Never throws for the send's own troubles: SendOutcome::tell gives the last word.
void writeReport(SendOutcome& outcome, const DeliveryReport& report, SendJournal& journal,
                 const std::filesystem::path& batchFile, SendPort& window);

}  // namespace dispatch
