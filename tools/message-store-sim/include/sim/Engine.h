#pragma once
// The T-SQL the message store understands, with SQL Server's batch and transaction rules.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Config.h"
#include "sim/Faults.h"
#include "sim/Reply.h"
#include "sim/Rpc.h"
#include "sim/Store.h"

namespace sim {

struct LoginRequest {
    std::string user;
    std::string password;
    std::string database;  // empty: the login's default
    std::string appName;
    std::string language;  // what the client's login names; empty: the login's default
};

struct LoginResult {
    bool ok = false;
    std::string database;               // the database the session opens in
    std::string language;               // the language it speaks: the client's, if the server has it
    std::vector<ServerMessage> errors;  // when !ok: 18456, or 4060 then 18456 as SQL Server sends them
};

class SqlSession {
public:
    virtual ~SqlSession() = default;  // implementations roll back an open transaction
    // Runs one SQL batch and writes its reply; may throw DropConnection.
    virtual void executeBatch(std::string_view sqlUtf8, ReplySink& sink) = 0;
    // Runs one RPC of a request and writes its reply, ending in DONEPROC; may throw DropConnection.
    virtual void executeRpc(const RpcRequest& request, ReplySink& sink) = 0;
    // From another thread, on ATTENTION: stop at the next statement boundary or lock wait.
    virtual void cancel() = 0;
    virtual std::string database() const = 0;
};

// Holds cliente_NewDoc's table locked from outside while it lives.
class TableLock {
public:
    virtual ~TableLock() = default;
};

// The server's name of a language given by name or alias, as SET LANGUAGE takes it; nullopt
// for one it does not have.
std::optional<std::string> serverLanguageName(std::string_view nameOrAlias);
std::string serverLanguages();  // their names, for messages

// The names, without '@', of cliente_NewDoc's text parameters (those a column width may limit).
std::vector<std::string> newDocTextParameters();

class Engine {
public:
    Engine(Config config, Store& store, Faults& faults);
    ~Engine();

    LoginResult login(const LoginRequest& request) const;
    // language: as LoginResult names it; empty: the login's default.
    std::unique_ptr<SqlSession> openSession(std::int32_t spid, const std::string& user, const std::string& database,
                                            const std::string& language = {});
    std::unique_ptr<TableLock> lockNewDocTable();
    const Config& config() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
