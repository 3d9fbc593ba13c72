#pragma once
// What became of a send, as a value: the window's last box, the command line's exit
// code and anything else that must tell the truth about a send come from it.
#include <filesystem>
#include <optional>
#include <string>

#include "dispatch/DeliveryReport.h"

namespace dispatch {

struct SendOutcome {
    DeliveryCounts counts;
    bool submitted = false;    // at least one round trip went out
    bool interrupted = false;  // a stop asked for from outside ended it
    bool linkLost = false;     // the link broke: lastMessage tells it in the operator's words
    // The server's or the link's last message, or why the send stopped (Windows-1252).
    std::string lastMessage;
    std::optional<std::filesystem::path> report;
    std::optional<std::filesystem::path> pendentes;  // written when a recipient is nao_gravado
    std::string reportError;                         // why the report was not written

    // Every recipient not on the opt-out list was stored.
    bool allStored() const { return counts.gravado > 0 && counts.naoGravado == 0 && counts.incerto == 0; }
    // Every recipient was on the opt-out list: nothing was owed, nothing went out.
    bool onlyListed() const {
        return counts.bloqueado > 0 && counts.gravado == 0 && counts.naoGravado == 0 && counts.incerto == 0;
    }
};

}  // namespace dispatch
