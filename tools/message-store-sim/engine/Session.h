#pragma once
// One client session: runs batches under SQL Server's batch and transaction rules.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Ast.h"
#include "EngineImpl.h"
#include "NameResolver.h"
#include "SetOptions.h"
#include "SqlError.h"
#include "StoreImpl.h"
#include "sim/Engine.h"

namespace sim {

class Session final : public SqlSession {
public:
    Session(Engine::Impl& engine, std::int32_t spid, std::string login, std::string database);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void executeBatch(std::string_view sqlUtf8, ReplySink& sink) override;
    void cancel() override;
    std::string database() const override;

private:
    struct Cancelled {};

    void compile(const Statements& statements);
    bool run(const Statement& statement, ReplySink& sink);  // false: the batch stops
    void execute(const SetStatement& s, int line, ReplySink& sink);
    void execute(const UseStatement& s, int line, ReplySink& sink);
    void execute(const SelectStatement& s, int line, ReplySink& sink);
    void execute(const ExecStatement& s, int line, ReplySink& sink);
    void execute(const TransactionStatement& s, int line, ReplySink& sink);
    void callNewDoc(const ExecStatement& s, ReplySink& sink);

    void beginTransaction(ReplySink& sink);
    void endTransaction(bool commit, ReplySink* sink);  // sink null: the session is closing
    void beginImplicitTransaction(ReplySink& sink);
    std::uint16_t inTransaction() const;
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
    std::uint64_t transactionId_ = 0;
    std::int64_t batch_ = 0;
    std::int32_t lastError_ = 0;
    std::int64_t lastRowCount_ = 0;
};

}  // namespace sim
