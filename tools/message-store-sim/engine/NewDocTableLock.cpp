/*
 * Keeps one owner pointer under a mutex and lets callers wait on a condition variable until it is
 * clear, their time runs out or they are cancelled.
 */
#include "NewDocTableLock.h"

#include <chrono>

namespace sim {
namespace {

class OutsideHold final : public TableLock {
public:
    explicit OutsideHold(NewDocTableLock& lock) : lock_(lock) {
        // A negative time-out and a flag that stays false leave no way out but Acquired, so the
        // result needs no check.
        const std::atomic<bool> never{false};
        lock_.acquire(this, -1, never);
    }
    ~OutsideHold() override { lock_.release(this); }

private:
    NewDocTableLock& lock_;
};

}  // namespace

NewDocTableLock::Outcome NewDocTableLock::acquire(const void* owner, std::int64_t timeoutMs,
                                                  const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return owner_ == nullptr || owner_ == owner || cancelled.load(); };
    if (timeoutMs < 0) {
        changed_.wait(lock, ready);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return Outcome::TimedOut;
    }
    // Cancellation matters only while another owner holds the lock; a free lock is taken even with
    // the flag set.
    if (owner_ != nullptr && owner_ != owner) return Outcome::Cancelled;
    owner_ = owner;
    return Outcome::Acquired;
}

NewDocTableLock::Outcome NewDocTableLock::waitUntilFree(std::int64_t timeoutMs, const std::atomic<bool>& cancelled) {
    // The address of a local is an owner no concurrent caller shares, so passers exclude one
    // another only briefly.
    const int passer = 0;
    const Outcome outcome = acquire(&passer, timeoutMs, cancelled);
    if (outcome == Outcome::Acquired) release(&passer);
    return outcome;
}

void NewDocTableLock::release(const void* owner) {
    {
        std::lock_guard lock(mutex_);
        if (owner_ != owner) return;
        owner_ = nullptr;
    }
    changed_.notify_all();
}

void NewDocTableLock::wakeWaiters() {
    { std::lock_guard lock(mutex_); }  // a waiter between its check and its wait sees the flag
    changed_.notify_all();
}

std::unique_ptr<TableLock> NewDocTableLock::holdFromOutside() {
    return std::make_unique<OutsideHold>(*this);
}

}  // namespace sim
