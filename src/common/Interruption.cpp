#include "common/Interruption.h"

#include <atomic>
#include <csignal>

#include "StopRecord.h"

namespace common {
namespace {

// Written by the signal handler (or the console's control thread), read by the work it stops.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

namespace detail {

bool recordStop(int signal) noexcept {
    int expected = 0;
    return pendingSignal.compare_exchange_strong(expected, signal);
}

}  // namespace detail

bool stopRequested() noexcept {
    return pendingSignal.load() != 0;
}

int stopSignal() noexcept {
    return pendingSignal.load();
}

int stopExitStatus() noexcept {
    return 128 + pendingSignal.load();
}

void requestSessionEndStop() noexcept {
    // The logout's signal; a stop asked for already stays as it was.
    detail::recordStop(SIGTERM);
}

void requestStop(int signal) noexcept {
    pendingSignal.store(signal);
}

void clearStopRequest() noexcept {
    pendingSignal.store(0);
}

}  // namespace common
