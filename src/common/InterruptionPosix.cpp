#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "StopRecord.h"
#include "common/Interruption.h"

namespace common {
namespace {

// Only the atomic record and write() are touched inside the handler.
int notifierPipe[2] = {-1, -1};

void setDisposition(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void onStopSignal(int signal) {
    // The code it interrupted may be about to read errno.
    const int savedErrno = errno;
    if (!detail::recordStop(signal)) {
        // The second one: the journal covers whatever was under way.
        setDisposition(signal, SIG_DFL);
        ::raise(signal);
    } else if (notifierPipe[1] >= 0) {
        const char byte = 1;
        (void)!::write(notifierPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

void ignoreFileSizeSignal() {
    setDisposition(SIGXFSZ, SIG_IGN);
}

void installStopHandlers() {
    if (notifierPipe[0] < 0 && ::pipe2(notifierPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        notifierPipe[0] = notifierPipe[1] = -1;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) setDisposition(signal, onStopSignal);
    setDisposition(SIGPIPE, SIG_IGN);
    ignoreFileSizeSignal();
}

int stopNotifier() noexcept {
    return notifierPipe[0];
}

}  // namespace common
