#pragma once
// A stop asked for from outside (a logout, Ctrl-C, the terminal closing): the work
// under way finishes its current step, sends nothing more and writes what it owes.
// The handlers can only set a flag, so the state lives in this one place.

namespace common {

// SIGTERM, SIGINT and SIGHUP: the first one asks for a stop, a second one ends the
// process at once. SIGPIPE is ignored: a closed output never ends a send. SIGXFSZ too.
// Interrupted system calls restart, so a round trip on the wire is never cut.
void installStopHandlers();

// A write past the file size limit (ulimit -f) fails with EFBIG, as on a full disk, and
// is told and handled as such, instead of ending the process with nothing said.
void ignoreFileSizeSignal();

bool stopRequested() noexcept;
// The signal that asked for the stop, 0 when none did.
int stopSignal() noexcept;
// The shell's status for a process ended by that signal: 128 + its number.
int stopExitStatus() noexcept;

// A descriptor that becomes readable once a stop is asked for, for event loops; -1
// before installStopHandlers.
int stopNotifier() noexcept;

// The desktop session ending (a log-off or shut-down that the window system tells a
// window of, WM_QUERYENDSESSION on Windows): the stop a logout's SIGTERM asks for.
// Nothing changes when a stop was asked for already.
void requestSessionEndStop() noexcept;

// For tests: as if the signal had arrived.
void requestStop(int signal) noexcept;
void clearStopRequest() noexcept;

}  // namespace common
