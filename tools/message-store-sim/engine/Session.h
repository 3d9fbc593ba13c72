#pragma once
// One client session: runs batches under SQL Server's batch and transaction rules.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ast.h"
#include "EngineImpl.h"
#include "Languages.h"
#include "NameResolver.h"
#include "Outline.h"
#include "Parameters.h"
#include "SelectQuery.h"
#include "SetOptions.h"
#include "SqlError.h"
#include "StoreImpl.h"
#include "sim/Engine.h"

namespace sim {

class Session final : public SqlSession {
public:
    Session(Engine::Impl& engine, std::int32_t spid, std::string login, std::string database, const Language& language);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void executeBatch(std::string_view sqlUtf8, ReplySink& sink) override;
    void executeRpc(const RpcRequest& request, ReplySink& sink) override;
    void cancel() override;
    std::string database() const override;

private:
    struct Cancelled {};
    struct Caught {  // an error inside TRY, on its way to the CATCH block
        SqlError error;
    };
    struct Prepared {
        std::string declarations, statement;
        std::vector<DeclaredParameter> parameters;
    };

    // A batch's text, with the values of the parameters in scope (none for a SQL batch).
    void runText(std::string_view sqlUtf8, ReplySink& sink, const std::vector<BoundVariable>& variables);

    // The RPCs, in SessionRpc.cpp.
    void callNewDocByRpc(const RpcRequest& request, ReplySink& sink);
    void executeSql(const RpcRequest& request, ReplySink& sink);
    void prepare(const RpcRequest& request, ReplySink& sink, bool execute);
    void executePrepared(const RpcRequest& request, ReplySink& sink);
    void unprepare(const RpcRequest& request, ReplySink& sink);
    std::int32_t prepareText(const RpcParameter* declarations, const RpcParameter* statement, const char* procedure);
    void runPrepared(const Prepared& prepared, const RpcRequest& request, std::size_t firstValue, const char* procedure,
                     ReplySink& sink);
    void endRpc(const RpcRequest& request, ReplySink& sink, const std::optional<std::int32_t>& handle = {});

    // The running batch's text and outline, what its statements are read again from.
    struct RunningBatch {
        std::string_view text;
        bool quotedIdentifier = true;
        const std::vector<std::string>& names;
        const std::vector<BoundVariable>& variables;
        BatchOutline outline;
    };

    void compile(const Statement& statement, std::optional<bool>& tableExists);
    bool runBlock(const Outline& block, ReplySink& sink);  // false: the batch stops
    bool run(Statement statement, ReplySink& sink);        // false: the batch stops
    bool runTryCatch(const OutlineCompound& s, ReplySink& sink);
    bool fail(SqlError& failure, const Statement& statement, ReplySink& sink);
    bool rollsBack(const SqlError& failure) const;
    void execute(const SetStatement& s, int line, ReplySink& sink);
    void execute(const UseStatement& s, int line, ReplySink& sink);
    void execute(const SelectStatement& s, int line, ReplySink& sink);
    SelectResult runSelectPart(const SelectStatement& s, int line, ReplySink& sink);
    void execute(ExecStatement& s, int line, ReplySink& sink);  // takes its arguments
    void execute(const TransactionStatement& s, int line, ReplySink& sink);
    void execute(const ThrowStatement& s, int line, ReplySink& sink);
    void execute(const RaiserrorStatement& s, int line, ReplySink& sink);
    void execute(const TryCatchStatement&, int, ReplySink&) {}  // run by runTryCatch
    void execute(const IfStatement&, int, ReplySink&) {}        // run by run
    void execute(const DeclareStatement& s, int line, ReplySink& sink);
    void execute(const SetVariableStatement& s, int line, ReplySink& sink);
    void assign(std::size_t at, const Literal& value, int line);
    void callNewDoc(ExecStatement& s, ReplySink& sink);

    void beginTransaction(ReplySink& sink);
    void endTransaction(bool commit, ReplySink* sink);  // sink null: the session is closing
    void beginImplicitTransaction(ReplySink& sink);
    std::uint16_t inTransaction() const;
    std::int64_t xactState() const;  // XACT_STATE(): 1 open, -1 doomed, 0 none
    bool holds(const TransactionGuard& guard) const;
    void done(ReplySink& sink, DoneKind kind, std::uint16_t status, std::uint16_t command,
              std::uint64_t rows = 0) const;

    Engine::Impl& engine_;
    const std::int32_t spid_;
    const std::string login_;
    mutable std::mutex databaseMutex_;  // database() may be asked from the TDS layer's threads
    std::string database_;
    std::unique_ptr<SessionStore> store_;
    NameResolver names_;
    SessionOptions options_;
    std::atomic<bool> cancelled_{false};
    std::int64_t tranCount_ = 0;
    bool doomed_ = false;                  // XACT_STATE() = -1: only a rollback may follow
    int tryDepth_ = 0;                     // TRY blocks the running statement is inside
    std::vector<ServerMessage> handling_;  // errors of the CATCH blocks running, innermost last
    std::uint64_t transactionId_ = 0;
    std::string transactionName_;          // of the outermost BEGIN TRANSACTION
    std::vector<std::string> savePoints_;  // SAVE TRANSACTION names, oldest first; the store's by position
    std::int64_t batch_ = 0;
    std::int32_t lastError_ = 0;
    std::int64_t lastRowCount_ = 0;
    std::vector<BoundVariable> locals_;          // the running batch's DECLAREd variables and their values
    std::vector<DeclaredType> localTypes_;       // their types, by position
    std::map<std::int32_t, Prepared> prepared_;  // sp_prepare's handles, for this session only
    std::int32_t lastHandle_ = 0;
    const RunningBatch* running_ = nullptr;  // while a batch's text runs
};

}  // namespace sim
