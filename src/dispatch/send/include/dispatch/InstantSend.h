#pragma once
// "Enviar Remessa Instantânea": every message of a batch file at once, in batches of a hundred lines.
#include <cstdint>
#include <utility>

#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/RunningSend.h"
#include "dispatch/SendOutcome.h"
#include "dispatch/SendPort.h"
#include "dispatch/SendRules.h"
#include "dispatch/SendSession.h"
#include "dispatch/TextEncoding.h"
#include "gateway/StorePort.h"

namespace dispatch {

class InstantSend {
public:
    InstantSend(gateway::StorePort& store, SendPort& window, CredentialsSource credentials);

    // The whole send: the file, the questions, the session, every round trip, the report
    // and the last box. An error reading the file escapes (after the report), and any
    // recipient not stored ends it in the error box's text, thrown; the connection is then
    // left open and the start control off.
    void run();
    // What became of the last click's send.
    const SendOutcome& outcome() const { return outcome_; }
    // The opt-out list, the clock and what to do outside the sending hours.
    void setRules(SendRules rules) { rules_ = std::move(rules); }
    // Round trips on this runner: the next submission is read and composed while one is
    // on the wire (DeliverySender::overlapWith). None: each is waited for where it is made.
    void overlapWith(RoundTripRunner* runner) { runner_ = runner; }

private:
    // Reads, logs and submits the file; returns how many statements were composed.
    std::int64_t sendFile(RunningSend& send, const std::filesystem::path& path, TextConversion conversion,
                          const OptOutList& list);

    gateway::StorePort& store_;
    SendPort& window_;
    CredentialsSource credentials_;
    SendRules rules_;
    SendOutcome outcome_;
    RoundTripRunner* runner_ = nullptr;
};

}  // namespace dispatch
