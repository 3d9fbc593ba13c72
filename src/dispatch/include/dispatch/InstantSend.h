#pragma once
// "Enviar Remessa Instantânea": every message of a batch file at once, in batches of a hundred lines.
#include <cstdint>

#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/SendOutcome.h"
#include "dispatch/SendSession.h"
#include "dispatch/TextEncoding.h"
#include "dispatch/WindowPort.h"
#include "gateway/StorePort.h"

namespace dispatch {

class InstantSend {
public:
    InstantSend(gateway::StorePort& store, WindowPort& window, CredentialsSource credentials);

    // The whole click of Button1. Errors reading the file and a failed final
    // submission escape, leaving the connection open and Button1 disabled.
    void Button1Click();
    // What became of the last click's send.
    const SendOutcome& outcome() const { return outcome_; }

private:
    // Reads, logs and submits the file; returns how many statements were composed.
    std::int64_t sendFile(const gateway::ApiUserIdentity& user, const std::filesystem::path& path,
                          TextConversion conversion, DeliveryReport& report, DeliverySender& sender);

    gateway::StorePort& store_;
    WindowPort& window_;
    CredentialsSource credentials_;
    SendOutcome outcome_;
};

}  // namespace dispatch
