#pragma once
// An error as SQL Server raises it, with how far it reaches.
#include <stdexcept>
#include <vector>

#include "sim/Reply.h"

namespace sim {

enum class ErrorScope {
    Compile,    // found before anything runs: nothing of the batch runs
    Statement,  // the statement fails and the batch goes on (unless XACT_ABORT is ON)
    Batch,      // the batch stops; the transaction stays open unless XACT_ABORT is ON
    Abort,      // the batch stops and the transaction rolls back, XACT_ABORT or not (conversion errors)
};

struct SqlError : std::runtime_error {
    SqlError(ErrorScope scope, std::vector<ServerMessage> messages)
        : std::runtime_error(messages.empty() ? std::string() : messages.front().text),
          scope(scope),
          messages(std::move(messages)) {}
    SqlError(ErrorScope scope, ServerMessage message)
        : SqlError(scope, std::vector<ServerMessage>{std::move(message)}) {}
    ErrorScope scope;
    std::vector<ServerMessage> messages;
    DoneKind doneKind = DoneKind::Done;  // DoneProc once the procedure has started
    bool honoursXactAbort = true;        // false for RAISERROR, which XACT_ABORT ON leaves alone
    bool catchable = true;               // false for name resolution at run time: TRY at the same level misses it
};

}  // namespace sim
