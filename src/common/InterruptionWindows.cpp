// Stop requests on Windows come through the console's control handler, not signals:
// Ctrl-C and Ctrl-Break stand for SIGINT, closing the console, logging off and shutting
// down for SIGHUP and SIGTERM. A closed pipe raises nothing here: writes just fail.
#include <windows.h>

#include "StopRecord.h"
#include "common/Interruption.h"

namespace common {
namespace {

// The POSIX numbers, so that exit statuses and messages read the same on both systems.
constexpr int kHangUp = 1;
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;

int signalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: return kInterrupt;
        case CTRL_CLOSE_EVENT: return kHangUp;
        default: return kTerminate;  // logoff, shutdown
    }
}

// Runs on a thread of its own. Returning TRUE keeps the process alive after Ctrl-C; after a
// close, logoff or shutdown Windows ends the process once the handler returns (or after its
// grace time, about five seconds), so the handler waits there while the send finishes.
BOOL WINAPI onControl(DWORD event) {
    if (!detail::recordStop(signalOf(event))) return FALSE;  // the second: end now
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

// No file size limit raises a signal here.
void ignoreFileSizeSignal() {}

void installStopHandlers() {
    SetConsoleCtrlHandler(onControl, TRUE);
}

// No descriptor to wait on: a Windows event loop asks stopRequested() instead.
int stopNotifier() noexcept {
    return -1;
}

}  // namespace common
