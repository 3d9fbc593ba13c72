#pragma once
// How a send ended, as one value: its counts, whether anything went out, what stopped it,
// the last message it heard and where its report went. The window's last box and the
// command line's exit code are both read from it, and every way a send can end is
// decided here, once.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/Text.h"
#include "dispatch/DeliveryReport.h"

namespace dispatch {

class SendPort;

// What ended a send before it had dealt with every recipient.
enum class SendStop {
    None,           // it ran to its end
    Interrupted,    // a stop asked for from outside (a signal, a logout)
    LinkLost,       // the link broke: nothing more could go out
    JournalFailed,  // its journal could not be written (fileError says why): nothing more may go out
    ReportFailed,   // its report's temporary file could not be written (fileError says why): as JournalFailed
    RowRefused,     // a schedule row was not stored whole: the rows after it were not walked
    LockTimeout,    // as RowRefused, the table held by another session
    ReadFailed,     // the batch file could not be opened or read (fileError says why, when a system call failed)
    Failed,         // any other error broke it off
};

// The server's or the link's last message, or why the send stopped (Windows-1252).
struct LastMessage {
    std::string text;
    // A server's refusal: its error number and class; 0 and none for anything else.
    std::int32_t number = 0;
    std::optional<std::int32_t> severity;
};

// Which send it was: each has its own success box.
enum class SendKind { Instant, Scheduled };

struct SendOutcome {
    // How the command line tells a send's end, one exit status each.
    enum class Ending {
        AllStored,      // every recipient owed was stored (or the list kept back every one)
        SomeNotStored,  // a recipient is nao_gravado or incerto, or the report is missing
        NothingSent,    // no round trip went out
        Stopped,        // a stop asked for from outside ended it
    };

    SendKind kind = SendKind::Instant;
    DeliveryCounts counts;
    bool submitted = false;  // at least one round trip went out
    SendStop stop = SendStop::None;
    LastMessage last;
    // The system's code behind a file failure that ended the send or kept its report from
    // being written (a full disk, a refused permission); empty otherwise.
    std::error_code fileError;
    std::exception_ptr failure;  // the error that broke the send off, as it was thrown
    std::optional<std::filesystem::path> report;
    std::optional<std::filesystem::path> pendentes;  // written when a recipient is nao_gravado
    std::string reportError;                         // why the report was not written (Windows-1252)
    std::filesystem::path journal;                   // kept, when the report was not written

    bool interrupted() const { return stop == SendStop::Interrupted; }
    bool linkLost() const { return stop == SendStop::LinkLost; }
    // Every recipient not on the opt-out list was stored.
    bool allStored() const { return counts.gravado > 0 && counts.naoGravado == 0 && counts.incerto == 0; }
    // Every recipient was on the opt-out list: nothing was owed, nothing went out.
    bool onlyListed() const {
        return counts.bloqueado > 0 && counts.gravado == 0 && counts.naoGravado == 0 && counts.incerto == 0;
    }

    // Only a send that stored everything closes its session; any other leaves it as it ended.
    bool closesSession() const { return !failure && counts.naoGravado == 0 && counts.incerto == 0; }
    Ending ending() const;
    // The send's last word to the operator, once its report is in place: throws what the
    // default error box shows (the report not written, the error that broke the send off,
    // the recipients not stored), or shows the send's success box, or, for an instant send
    // that stored nothing and owed nothing, nothing at all.
    void tell(SendPort& window) const;
};

// A success box's text, with "N na lista de bloqueio" on a second line when the list kept any back.
common::Cp1252Text withListedLine(common::Cp1252Text text, const DeliveryCounts& counts);

}  // namespace dispatch
