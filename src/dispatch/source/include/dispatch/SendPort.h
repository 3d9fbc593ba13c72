#pragma once
// What a send needs from whoever drives it, the window or the command line: a log,
// boxes and questions, a file, its start control, its progress, and room for pending
// events. Tests replace it with a scripted fake.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/Text.h"
#include "gateway/LogSink.h"

namespace dispatch {

enum class Answer { Yes, No, Cancel };

class SendPort : public gateway::LogSink {
public:
    // A plain message box (application title, no icon, OK).
    virtual void showMessage(common::Cp1252View text) = 0;
    // An error box (stop icon, OK) for a notice that something needs the operator,
    // shown as written, without the default error box's full stop.
    virtual void showError(common::Cp1252View text) { showMessage(text); }
    // The Yes/No confirmation box; true only for an explicit Yes.
    virtual bool askConfirmation(common::Cp1252View text) = 0;
    // The Sim/Não/Cancelar question; Cancel also for Escape and the close button.
    virtual Answer askYesNoCancel(common::Cp1252View text) = 0;
    // A Sim/Não question with Não the default and Escape's answer; true only for an explicit Sim.
    virtual bool askSimNao(common::Cp1252View text) = 0;
    // Whether to send again a file the delivery folder says was sent before: the window
    // asks its Sim/Não question; the command line answers from its options.
    virtual bool askSendAgain(common::Cp1252View text) { return askSimNao(text); }
    // The file-open dialog; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> chooseFile() = 0;
    // The control that starts this send: off once its session is open, back on when the
    // send ends without having sent (an unknown API user, a changed file).
    virtual void setSendAvailable(bool available) = 0;
    // Recipients this send has dealt with so far: read (instant) or submitted (scheduled).
    virtual void progressed(std::int64_t recipients) { (void)recipients; }
    // Lets pending events run, so a caption shows at once.
    virtual void letEventsRun() {}
    // Reading a whole file before a send, which touches nothing of the port's: a window
    // runs it on a thread of its own and serves its events meanwhile; its error comes back.
    virtual void readAway(const std::function<void()>& work) { work(); }
    // A stop was asked for from outside (a signal): nothing more may go out.
    virtual bool stopRequested() const { return false; }
    // How the log names the chosen file: its path, unless the port read it from
    // somewhere that has none (standard input, a pipe).
    virtual common::Cp1252Text fileShownAs(const std::filesystem::path& path);
};

}  // namespace dispatch
