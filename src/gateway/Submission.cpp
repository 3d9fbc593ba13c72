#include "gateway/Submission.h"

#include <string>

namespace gateway {

// With XACT_ABORT ON an error stops the batch and rolls the transaction back,
// so the COMMIT at the end runs only when every statement before it did.
std::string inOneTransaction(std::string_view statements) {
    std::string text = "SET XACT_ABORT ON;\rBEGIN TRANSACTION;\r";
    text.append(statements);
    text += "\rCOMMIT TRANSACTION;";
    return text;
}

void rollBackLeftover(MessageStore& store) {
    try {
        if (store.open("SELECT @@TRANCOUNT").integerAt(0) > 0) store.execute("ROLLBACK TRANSACTION");
    } catch (const std::exception&) {
    }
    store.close();
}

bool isLinkFailure(const std::exception& error) {
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    if (database == nullptr) return true;
    for (const DiagnosticRecord& record : database->records()) {
        const std::string& state = record.sqlState;
        if (state.empty() || state.starts_with("08") || state.starts_with("HY") || state.starts_with("IM"))
            return true;
    }
    return false;
}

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
