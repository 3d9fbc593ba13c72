#pragma once
// What every session of one engine shares.
#include <atomic>
#include <cstdint>

#include "NewDocTableLock.h"
#include "sim/Config.h"
#include "sim/Engine.h"
#include "sim/Faults.h"
#include "sim/Store.h"

namespace sim {

struct Engine::Impl {
    // Batch numbers go on from those the store already holds.
    Impl(Config c, Store& s, Faults& f) : config(std::move(c)), store(s), faults(f), batches(s.lastBatch()) {}
    Config config;
    Store& store;
    Faults& faults;
    NewDocTableLock newDocTable;
    std::atomic<std::int64_t> batches;           // server-wide batch numbers, from 1 on a new store
    std::atomic<std::uint64_t> transactions{0};  // transaction descriptors, from 1
};

}  // namespace sim
