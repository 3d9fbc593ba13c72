#pragma once
// The connection to the message store (`db`) with its query component (`qry1`).
#include <filesystem>
#include <memory>
#include <string>

#include "gateway/ConnectionSettings.h"
#include "gateway/DatabaseError.h"
#include "gateway/LogSink.h"
#include "gateway/QueryResult.h"
#include "gateway/StorePort.h"

namespace gateway {

class MessageStore : public StorePort {
public:
    explicit MessageStore(std::filesystem::path settingsFile);
    ~MessageStore() override;  // ends an open session
    MessageStore(const MessageStore&) = delete;
    MessageStore& operator=(const MessageStore&) = delete;

    // Reads the settings file anew and opens a session; logs the outcome.
    // On an open connection it opens nothing and succeeds.
    bool ConnectMessageStore(LogSink& log) override;
    // On a closed connection it does nothing.
    void DisconnectMessageStore() override;
    bool isConnected() const;

    // qry1. Statement texts are Windows-1252; failures raise DatabaseError.
    QueryResult open(const std::string& sqlCp1252) override;
    // Many statements in one call; every result is read and checked.
    void execute(const std::string& sqlCp1252) override;
    // Discards an open result, if any.
    void close() override;
    std::optional<std::filesystem::path> settingsFile() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gateway
