#include "cli/FlushingStore.h"

#include <utility>

namespace cli {

FlushingStore::FlushingStore(gateway::StorePort& store, std::function<void()> beforeWaiting,
                             dispatch::RoundTripRunner* runner)
    : store_(store), beforeWaiting_(std::move(beforeWaiting)), runner_(runner) {}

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

void FlushingStore::start(std::string statements) {
    beforeWaiting_();
    runner_->start(std::move(statements));
}

// The send holds the lines it reads meanwhile; anything else it logged goes out before the wait.
gateway::RoundTrip FlushingStore::finish() {
    beforeWaiting_();
    return runner_->finish();
}

}  // namespace cli
