#pragma once
// The message store as a send from the terminal uses it: before each call that
// may wait on the server or the link, the log lines written so far go out, so a
// send stuck on a slow reply shows every line that led up to it. With a runner,
// the round trips it starts and waits for are flushed before in the same way.
#include <functional>
#include <string>

#include "dispatch/RoundTripRunner.h"
#include "gateway/StorePort.h"

namespace cli {

class FlushingStore : public gateway::StorePort, public dispatch::RoundTripRunner {
public:
    FlushingStore(gateway::StorePort& store, std::function<void()> beforeWaiting,
                  dispatch::RoundTripRunner* runner = nullptr);

    bool ConnectMessageStore(gateway::LogSink& log) override;
    void DisconnectMessageStore() override;
    gateway::QueryResult open(const std::string& sqlCp1252) override;
    void execute(const std::string& sqlCp1252) override;
    void close() override;
    std::optional<std::filesystem::path> settingsFile() const override { return store_.settingsFile(); }

    // The runner's, for InstantSend::overlapWith; nullptr when there is none.
    dispatch::RoundTripRunner* runner() { return runner_ != nullptr ? this : nullptr; }
    void start(std::string statements) override;
    bool ready() override { return runner_->ready(); }
    gateway::RoundTrip finish() override;

private:
    gateway::StorePort& store_;
    std::function<void()> beforeWaiting_;
    dispatch::RoundTripRunner* runner_;
};

}  // namespace cli
