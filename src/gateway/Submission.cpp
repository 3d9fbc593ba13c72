#include "gateway/Submission.h"

#include <string>
#include <utility>

#include "gateway/DatabaseError.h"

namespace gateway {

// XACT_ABORT alone lets COMMIT run after a statement-terminating error (RAISERROR,
// a lock time-out): the CATCH block rolls back on every error class and THROW
// hands the server's own error to the client.
std::string inOneTransaction(std::string_view statements) {
    std::string text = "SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r";
    text.append(statements);
    text +=
        "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND "
        "CATCH;";
    return text;
}

void rollBackLeftover(StorePort& store) {
    try {
        if (store.open("SELECT @@TRANCOUNT").integerAt(0) > 0) store.execute("ROLLBACK TRANSACTION");
    } catch (const std::exception&) {
    }
    store.close();
}

bool isLinkFailure(const std::exception& error) {
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    if (database == nullptr) return true;
    bool serverError = false;
    for (const DiagnosticRecord& record : database->records()) {
        const std::string& state = record.sqlState;
        if (state.empty() || state.starts_with("08") || state.starts_with("HY") || state.starts_with("IM")) return true;
        serverError = serverError || isErrorRecord(record);
    }
    // Only warnings (FreeTDS's "Unexpected EOF from the server" comes as 01000): no answer at all.
    return !serverError;
}

std::string linkLostText(std::string_view driverMessage) {
    // A driver that says nothing still leaves the operator with what happened.
    const std::string_view said = driverMessage.empty() ? std::string_view("sem mensagem do driver") : driverMessage;
    std::string text = "A conexao com o banco caiu (";
    text += said;
    text += ')';
    return text;
}

namespace {

// SQL Server's lock time-out.
constexpr std::int32_t kLockTimeout = 1222;

RoundTrip linkLost(std::string driverMessage) {
    RoundTrip trip;
    trip.result = RoundTrip::Result::LinkLost;
    trip.message = linkLostText(driverMessage);
    trip.driverMessage = std::move(driverMessage);
    return trip;
}

RoundTrip classified(const std::exception& error) {
    if (isLinkFailure(error)) return linkLost(error.what());
    RoundTrip trip;
    trip.message = error.what();
    trip.result = RoundTrip::Result::Refused;
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    if (database == nullptr) return trip;
    const DiagnosticRecord* first = nullptr;
    for (const DiagnosticRecord& record : database->records()) {
        if (record.number == kLockTimeout) trip.lockTimeout = true;
        if (first == nullptr && isErrorRecord(record)) first = &record;
    }
    // Informational records (PRINT) may come first; the refusal is the first error's.
    if (first != nullptr) {
        trip.number = first->number;
        trip.severity = first->severity;
        trip.state = first->state;
        trip.procedure = first->procedure;
    }
    return trip;
}

}  // namespace

RoundTrip submitInOneTransaction(StorePort& store, std::string_view statements) {
    RoundTrip trip;
    try {
        store.close();
        store.execute(inOneTransaction(statements));
        store.close();
        return trip;
    } catch (const std::exception& error) {
        trip = classified(error);
    } catch (...) {
        trip = linkLost("Erro desconhecido");
    }
    if (trip.result == RoundTrip::Result::Refused) rollBackLeftover(store);
    return trip;
}

}  // namespace gateway
