#pragma once
// The message store as a send from the terminal uses it: before each call that
// may wait on the server or the link, the log lines written so far go out, so a
// send stuck on a slow reply shows every line that led up to it.
#include <functional>
#include <string>

#include "gateway/StorePort.h"

namespace cli {

class FlushingStore : public gateway::StorePort {
public:
    FlushingStore(gateway::StorePort& store, std::function<void()> beforeWaiting);

    bool ConnectMessageStore(gateway::LogSink& log) override;
    void DisconnectMessageStore() override;
    gateway::QueryResult open(const std::string& sqlCp1252) override;
    void execute(const std::string& sqlCp1252) override;
    void close() override;
    std::optional<std::filesystem::path> settingsFile() const override { return store_.settingsFile(); }

private:
    gateway::StorePort& store_;
    std::function<void()> beforeWaiting_;
};

}  // namespace cli
