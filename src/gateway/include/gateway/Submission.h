#pragma once
// Sending a statement batch to the message store in one execution.
#include "gateway/LogSink.h"
#include "gateway/MessageStore.h"
#include "gateway/StatementBatch.h"

namespace gateway {

enum class FailurePolicy {
    LogAndGoOn,  // log "Erro na gravacao do registro", keep the batch for the next submission
    PassOn,      // the error reaches the caller unchanged
};

// All or nothing: the batch's statements run in one transaction, so a failed
// submission leaves nothing applied and its resend delivers each message once.
// Empties the batch only on success.
void SubmitBatch(MessageStore& store, StatementBatch& batch, FailurePolicy policy, LogSink& log);

// The last submission of a send: skipped when the batch is blank; PassOn.
void SubmitFinal(MessageStore& store, StatementBatch& batch, LogSink& log);

}  // namespace gateway
