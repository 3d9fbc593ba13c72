#pragma once
// The store's inside, shared by the Store facade and the sessions' own connections.
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Sqlite.h"
#include "sim/Reply.h"
#include "sim/Store.h"

namespace sim {

struct ApiUserColumn {
    const char* name;
    ColumnType type;
    std::uint16_t maxLength;
};

// vexa_usuario as the message store declares it, in table order.
inline constexpr std::array<ApiUserColumn, 7> kApiUserColumns{{
    {"celular", ColumnType::VarChar, 30},
    {"senha_api", ColumnType::VarChar, 100},
    {"mestre", ColumnType::VarChar, 10},
    {"bloqueado", ColumnType::VarChar, 10},
    {"codigo", ColumnType::Int, 0},
    {"codigo_cliente", ColumnType::Int, 0},
    {"nome", ColumnType::VarChar, 100},
}};

// A file removed, with SQLite's companions, when the store closes: ":memory:" is served
// from one so that every session can have its own connection and its own transaction.
class TemporaryDatabaseFile {
public:
    TemporaryDatabaseFile();
    ~TemporaryDatabaseFile();
    TemporaryDatabaseFile(const TemporaryDatabaseFile&) = delete;
    TemporaryDatabaseFile& operator=(const TemporaryDatabaseFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One session's view of the store: its own SQLite connection, and a private temporary database
// that holds the calls of its open transaction until it commits. SQL Server takes row locks for
// inserts, so two sessions' open transactions do not wait on each other; SQLite has one writer
// at a time, so a transaction's calls reach the store in one short write at its commit.
class SessionStore {
public:
    explicit SessionStore(const std::string& path, std::atomic<std::int64_t>& sequence);
    SessionStore(const SessionStore&) = delete;  // the prepared insert points at the connection
    SessionStore& operator=(const SessionStore&) = delete;
    void begin();
    void commit();
    void rollback();
    // Save points inside the open transaction, by number: the session keeps their names.
    void savePoint(std::size_t number);
    void rollbackTo(std::size_t number);
    bool inTransaction() const { return inTransaction_; }
    // Stores one call (in the transaction, if one is open) and gives it the next arrival number.
    void insertCall(NewDocCall call);
    // vexa_usuario's rows in table order as column values; nullopt when the table is gone.
    std::optional<std::vector<std::vector<Value>>> apiUsers();
    bool apiUserTableExists();

private:
    void copyStagedCalls();

    sqlite::Connection connection_;
    std::optional<sqlite::Connection> staging_;  // "": SQLite's private temporary database, from the first transaction
    std::optional<sqlite::Statement> insertCall_;  // prepared at the first call, kept for the next
    std::optional<sqlite::Statement> stageCall_;
    std::atomic<std::int64_t>& sequence_;
    bool inTransaction_ = false;
};

struct Store::Impl {
    explicit Impl(const std::string& requestedPath);
    std::unique_ptr<SessionStore> openSession();

    std::optional<TemporaryDatabaseFile> temporary;  // destroyed after the connection below
    std::string path;
    // A connection for each use: while any connection of the process holds a lock on the store,
    // SQLite keeps the descriptors of closed ones open for reuse; with none kept here, those of
    // ended sessions close when the last session does.
    sqlite::Connection open() const { return sqlite::Connection(path); }
    mutable std::mutex mutex;  // one use at a time
    std::atomic<std::int64_t> nextSequence{1};
};

}  // namespace sim
