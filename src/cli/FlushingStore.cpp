/*
 * Wraps a message store so that a callback runs before each call is forwarded, which lets pending
 * output appear before the program waits on the server.
 */
#include "cli/FlushingStore.h"

#include <utility>

namespace cli {

// The callback must have a target: calling an empty std::function throws before the store is
// reached.
FlushingStore::FlushingStore(gateway::StorePort& store, std::function<void()> beforeWaiting)
    : store_(store), beforeWaiting_(std::move(beforeWaiting)) {}

bool FlushingStore::ConnectMessageStore(gateway::LogSink& log) {
    beforeWaiting_();
    return store_.ConnectMessageStore(log);
}

void FlushingStore::DisconnectMessageStore() {
    beforeWaiting_();
    store_.DisconnectMessageStore();
}

gateway::QueryResult FlushingStore::open(const std::string& sqlCp1252) {
    beforeWaiting_();
    return store_.open(sqlCp1252);
}

void FlushingStore::execute(const std::string& sqlCp1252) {
    beforeWaiting_();
    store_.execute(sqlCp1252);
}

// Closing a cursor can mean cancelling a result on the server.
void FlushingStore::close() {
    beforeWaiting_();
    store_.close();
}

}  // namespace cli
