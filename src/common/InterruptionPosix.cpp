/*
 * Turns SIGTERM, SIGINT and SIGHUP into a flag that the program polls, plus a byte in a pipe that
 * wakes a poll. The first signal only asks for a stop; a second one, while the flag is set, ends
 * the process.
 */
#include "common/Interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace common {
namespace {

// Only a lock-free atomic and write() are safe inside a signal handler.
std::atomic<int> pendingSignal{0};
int notifierPipe[2] = {-1, -1};

void onStopSignal(int signal) {
    int expected = 0;
    if (!pendingSignal.compare_exchange_strong(expected, signal)) {
        // The second one: the journal covers whatever was under way.
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its handler runs, so the default action strikes when this
        // handler returns.
        std::raise(signal);
        return;
    }
    if (notifierPipe[1] >= 0) {
        const char byte = 1;
        (void)!::write(notifierPipe[1], &byte, 1);
    }
}

}  // namespace

void installStopHandlers() {
    // Without a pipe both ends stay -1 and stopNotifier() returns -1, leaving only the flag.
    if (notifierPipe[0] < 0 && ::pipe2(notifierPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        notifierPipe[0] = notifierPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool stopRequested() noexcept {
    return pendingSignal.load() != 0;
}

int stopSignal() noexcept {
    return pendingSignal.load();
}

int stopExitStatus() noexcept {
    // SIGINT is 2, so 130, as shells report it.
    return 128 + pendingSignal.load();
}

int stopNotifier() noexcept {
    return notifierPipe[0];
}

void requestStop(int signal) noexcept {
    pendingSignal.store(signal);
}

void clearStopRequest() noexcept {
    pendingSignal.store(0);
}

}  // namespace common
