#pragma once
// What the sends use of the message store: a session, the API-user query and the
// submissions. MessageStore is the real one; unit tests put a fake in its place.
#include <filesystem>
#include <optional>
#include <string>

#include "gateway/LogSink.h"
#include "gateway/QueryResult.h"

namespace gateway {

class StorePort {
public:
    virtual ~StorePort() = default;

    // Opens a session, logging the outcome; succeeds at once on an open one.
    virtual bool ConnectMessageStore(LogSink& log) = 0;
    // On a closed session it does nothing.
    virtual void DisconnectMessageStore() = 0;

    // Statement texts are Windows-1252; failures raise DatabaseError.
    virtual QueryResult open(const std::string& sqlCp1252) = 0;
    // Many statements in one call; every result is read and checked.
    virtual void execute(const std::string& sqlCp1252) = 0;
    // Discards an open result, if any.
    virtual void close() = 0;

    // The settings file a session is opened from, for the settings the sends read too
    // (the sending hours); nullopt for a store that has none. A store that wraps another
    // must hand on its file, or the hours it sets are silently lost.
    virtual std::optional<std::filesystem::path> settingsFile() const = 0;
};

}  // namespace gateway
