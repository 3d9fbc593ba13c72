#pragma once
// Sending a submission's statements to the message store in one execution.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/LogSink.h"
#include "gateway/StorePort.h"

namespace gateway {

// The statements wrapped so that they run in one transaction, all or nothing.
std::string inOneTransaction(std::string_view statements);

// A failure the server did not abort on (or a COMMIT that never ran) may leave
// the transaction open; nothing of it may be kept. Errors here change nothing:
// a broken link ends the session, and the server rolls back with it.
void rollBackLeftover(StorePort& store);

// True unless the server itself answered with an error: the link broke, or the
// client failed, so the client cannot tell whether the statements ran.
bool isLinkFailure(const std::exception& error);

// How a lost link is told, in the error text and the report alike:
// "A conexao com o banco caiu (<the driver's message>)".
std::string linkLostText(std::string_view driverMessage);

// What became of one round trip, read once from the driver's diagnostics.
struct RoundTrip {
    enum class Result {
        Stored,    // the whole submission was committed
        Refused,   // the server answered with an error and rolled everything back
        LinkLost,  // no answer: the client cannot tell whether it ran
    };
    Result result = Result::Stored;
    // The server's message, or for a lost link linkLostText() of the driver's; Windows-1252,
    // empty when stored.
    std::string message;
    std::string driverMessage;  // a lost link's: the driver's own words, as it gave them
    bool lockTimeout = false;   // refused because the table is held: every other statement would wait as long
    // A refusal's first error as the server numbered it; 0 and empty otherwise.
    std::int32_t number = 0;
    std::optional<std::int32_t> severity;  // its class
    std::optional<std::int32_t> state;
    std::string procedure;  // where the driver tells it

    bool stored() const { return result == Result::Stored; }
    bool linkLost() const { return result == Result::LinkLost; }
};

// The statements in one transaction, all or nothing. A refusal leaves no
// transaction open behind it.
RoundTrip submitInOneTransaction(StorePort& store, std::string_view statements);

}  // namespace gateway
