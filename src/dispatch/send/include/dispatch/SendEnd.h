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

inline constexpr const char* kNoReportPlace =
    "Nada foi enviado: o relatorio de entrega nao pode ser gravado, confira !";

// The layout label and the template of a file, for the journal's header; empty when unreadable.
void readFileHead(const std::filesystem::path& path, TextConversion conversion, JournalHeader& header);

// Writes the report and makes the send's outcome: the report's counts and paths, the
// sender's stop and last message, and `failure`, the error that broke the send off, if
// any. Never throws for the send's own troubles: SendOutcome::tell gives the last word.
SendOutcome endSend(SendKind kind, const DeliveryReport& report, const DeliverySender& sender, SendJournal& journal,
                    const std::filesystem::path& batchFile, SendPort& window, std::exception_ptr failure);

}  // namespace dispatch
