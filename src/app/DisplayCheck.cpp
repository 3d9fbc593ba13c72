/*
 * Replaces Qt's message handler for the lifetime of a DisplayCheck, so that a failed start ends in
 * one readable line on stderr and exit status 1. Other messages are held in a process-wide state
 * and replayed when the object is destroyed. That state is shared, so two overlapping checks would
 * mix their messages.
 */
#include "app/DisplayCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace app {

namespace {

// One handler for the whole process while the application object starts; it has
// no other way to reach its state.
struct StartState {
    const char* program = "remessa";
    std::vector<std::pair<QtMsgType, QString>> held;
    QtMessageHandler previous = nullptr;
};
StartState& startState() {
    static StartState state;
    return state;
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    StartState& state = startState();
    if (type != QtFatalMsg) {
        state.held.emplace_back(type, message);
        (void)context;
        return;
    }
    std::fprintf(stderr, "%s: %s\n", state.program, missingDisplayText());
    std::fflush(stderr);
    // Returning would let Qt abort the process. _Exit runs no destructors or exit handlers, hence
    // the explicit flush before it.
    std::_Exit(1);
}

}  // namespace

const char* missingDisplayText() {
    // Static, so the returned pointer outlives the call; the next call overwrites the text.
    static std::string text;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // An explicit platform such as "offscreen" is blamed first, because the display variables do
    // not matter to it. With both displays set, X11 is the one named.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        text = "the window system \"" + platform.toStdString() + "\" (QT_QPA_PLATFORM) could not be started";
    else if (x11.isEmpty() && wayland.isEmpty())
        text = "no X11 or Wayland display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set)";
    else if (!x11.isEmpty()) text = "cannot open the X11 display " + x11.toStdString();
    else text = "cannot open the Wayland display " + wayland.toStdString();
    return text.c_str();
}

DisplayCheck::DisplayCheck(const char* program) {
    startState().program = program;
    previous_ = qInstallMessageHandler(holdOrFail);
}

DisplayCheck::~DisplayCheck() {
    // Must come before the replay, or holdOrFail would append to the very list being walked.
    qInstallMessageHandler(previous_);
    // The window system started: what Qt said meanwhile still reaches the terminal.
    for (const auto& [type, message] : startState().held) {
        const QMessageLogContext none;
        qt_message_output(type, none, message);
    }
    startState().held.clear();
}

}  // namespace app
