#include "gateway/Submission.h"

#include <string>

namespace gateway {
namespace {

// With XACT_ABORT ON an error stops the batch and rolls the transaction back,
// so the COMMIT at the end runs only when every statement before it did.
std::string inOneTransaction(const std::string& statements) {
    return "SET XACT_ABORT ON;\rBEGIN TRANSACTION;\r" + statements + "\rCOMMIT TRANSACTION;";
}

// A failure the server did not abort on (or a COMMIT that never ran) may leave
// the transaction open; nothing of it may be kept. Errors here change nothing:
// a broken link ends the session, and the server rolls back with it.
void rollBackLeftover(MessageStore& store) {
    try {
        if (store.open("SELECT @@TRANCOUNT").integerAt(0) > 0) store.execute("ROLLBACK TRANSACTION");
    } catch (const std::exception&) {
    }
    store.close();
}

}  // namespace

void SubmitBatch(MessageStore& store, StatementBatch& batch, FailurePolicy policy, LogSink& log) {
    try {
        store.close();
        store.execute(inOneTransaction(batch.text()));
        store.close();
        batch.clear();
    } catch (const std::exception&) {
        rollBackLeftover(store);
        if (policy == FailurePolicy::PassOn) throw;
        log.logLine("Erro na gravacao do registro");
    }
}

void SubmitFinal(MessageStore& store, StatementBatch& batch, LogSink& log) {
    if (batch.isBlank()) return;
    SubmitBatch(store, batch, FailurePolicy::PassOn, log);
}

}  // namespace gateway
