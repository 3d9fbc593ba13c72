#pragma once
// The exclusive lock on cliente_NewDoc's table, held from outside (--lock-table, tests) to
// provoke lock time-outs. Sessions take row locks, as SQL Server's inserts do: a call waits
// while the table is held, and holds nothing another writer waits for.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "sim/Engine.h"

namespace sim {

class NewDocTableLock {
public:
    enum class Outcome { Acquired, TimedOut, Cancelled };

    // Waits until the table is free (or already the owner's); timeoutMs < 0 waits for ever.
    Outcome acquire(const void* owner, std::int64_t timeoutMs, const std::atomic<bool>& cancelled);
    // Waits as acquire does, and takes nothing: what an insert's row lock meets.
    Outcome waitUntilFree(std::int64_t timeoutMs, const std::atomic<bool>& cancelled);
    void release(const void* owner);
    // Lets waiters look at their cancel flag again.
    void wakeWaiters();
    // Blocks until the lock is free, then holds it until the guard goes.
    std::unique_ptr<TableLock> holdFromOutside();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const void* owner_ = nullptr;
};

}  // namespace sim
