#include "Session.h"

#include "NewDocProcedure.h"
#include "Parser.h"
#include "Probes.h"
#include "SelectQuery.h"
#include "ServerErrors.h"
#include "Tokenizer.h"

namespace sim {
namespace {

// Current-command values of the DONE tokens, as SQL Server numbers its statements.
constexpr std::uint16_t kCmdSelect = 0xC1;
constexpr std::uint16_t kCmdInsert = 0xC3;
constexpr std::uint16_t kCmdSet = 0xBE;
constexpr std::uint16_t kCmdBeginTran = 0xD4;
constexpr std::uint16_t kCmdCommitTran = 0xD5;
constexpr std::uint16_t kCmdRollbackTran = 0xD2;
constexpr std::uint16_t kCmdUse = 0xE2;
constexpr std::uint16_t kCmdExecute = 0xE0;

std::uint16_t commandOf(const Statement& statement) {
    struct Visitor {
        std::uint16_t operator()(const SetStatement&) const { return kCmdSet; }
        std::uint16_t operator()(const UseStatement&) const { return kCmdUse; }
        std::uint16_t operator()(const SelectStatement&) const { return kCmdSelect; }
        std::uint16_t operator()(const ExecStatement&) const { return kCmdExecute; }
        std::uint16_t operator()(const TransactionStatement& t) const {
            switch (t.action) {
                case TransactionStatement::Action::Begin: return kCmdBeginTran;
                case TransactionStatement::Action::Commit: return kCmdCommitTran;
                case TransactionStatement::Action::Rollback: break;
            }
            return kCmdRollbackTran;
        }
    };
    return std::visit(Visitor{}, statement.body);
}

ServerMessage storeFailure(const std::exception& e, int line) {
    return errors::make(50000, 16, std::string("The message store failed: ") + e.what(), line);
}

}  // namespace

Session::Session(Engine::Impl& engine, std::int32_t spid, std::string login, std::string database)
    : engine_(engine),
      spid_(spid),
      login_(std::move(login)),
      database_(std::move(database)),
      store_(engine.store.impl().openSession()),
      names_(engine.config) {}

Session::~Session() {
    // SQL Server rolls back what a closing session left open.
    try {
        if (tranCount_ > 0) endTransaction(false, nullptr);
    } catch (...) {
    }
    engine_.newDocTable.release(this);
}

std::string Session::database() const {
    std::lock_guard lock(databaseMutex_);
    return database_;
}

void Session::cancel() {
    cancelled_ = true;
    engine_.newDocTable.wakeWaiters();
}

void Session::executeBatch(std::string_view sqlUtf8, ReplySink& sink) {
    cancelled_ = false;
    batch_ = ++engine_.batches;
    Statements statements;
    try {
        statements = parseBatch(tokenize(sqlUtf8, options_.quotedIdentifier));
        compile(statements);
    } catch (const SqlError& e) {
        // Nothing of a batch that does not compile runs.
        for (const auto& m : e.messages) sink.message(m);
        lastError_ = e.messages.empty() ? 0 : e.messages.back().number;
        done(sink, DoneKind::Done, done_status::kError, 0);
        return;
    } catch (const sqlite::Error& e) {
        const auto m = storeFailure(e, 1);
        sink.message(m);
        lastError_ = m.number;
        done(sink, DoneKind::Done, done_status::kError, 0);
        return;
    }
    if (statements.empty()) {
        done(sink, DoneKind::Done, 0, 0);
        return;
    }
    try {
        for (const auto& statement : statements)
            if (!run(statement, sink)) break;
    } catch (const Cancelled&) {
        if (options_.xactAbort && tranCount_ > 0) endTransaction(false, &sink);
    }
}

void Session::compile(const Statements& statements) {
    std::optional<bool> tableExists;
    for (const auto& statement : statements) {
        const auto* select = std::get_if<SelectStatement>(&statement.body);
        if (!select) continue;
        bool exists = false;
        if (select->from && names_.isApiUserTable(*select->from)) {
            if (!tableExists) tableExists = store_->apiUserTableExists();
            exists = *tableExists;
        }
        checkSelect(*select, names_, exists, statement.line);
    }
}

bool Session::run(const Statement& statement, ReplySink& sink) {
    if (cancelled_) throw Cancelled{};
    if (engine_.faults.onStatement()) throw DropConnection();
    SqlError failure(ErrorScope::Statement, std::vector<ServerMessage>{});
    try {
        std::visit([&](const auto& s) { execute(s, statement.line, sink); }, statement.body);
        lastError_ = 0;
        return true;
    } catch (const SqlError& e) {
        failure = e;
    } catch (const sqlite::Error& e) {
        failure = SqlError(ErrorScope::Statement, storeFailure(e, statement.line));
    }
    for (const auto& m : failure.messages) sink.message(m);
    lastError_ = failure.messages.back().number;
    // XACT_ABORT ON turns every runtime error into the end of the batch and of the transaction.
    if (options_.xactAbort && tranCount_ > 0) endTransaction(false, &sink);
    done(sink, failure.doneKind, done_status::kError, commandOf(statement));
    return !options_.xactAbort && failure.scope == ErrorScope::Statement;
}

void Session::execute(const SetStatement& s, int line, ReplySink& sink) {
    applySet(options_, s, line);
    lastRowCount_ = 0;
    done(sink, DoneKind::Done, 0, kCmdSet);
}

void Session::execute(const UseStatement& s, int line, ReplySink& sink) {
    const std::string target = names_.database(s.database);
    if (target.empty()) throw SqlError(ErrorScope::Batch, errors::databaseNotFound(s.database, line));
    std::string old;
    {
        std::lock_guard lock(databaseMutex_);
        old = database_;
        database_ = target;
    }
    sink.envChange({EnvChangeKind::Database, target, old, 0});
    sink.message(errors::databaseChanged(target));
    done(sink, DoneKind::Done, 0, kCmdUse);
}

void Session::execute(const SelectStatement& s, int line, ReplySink& sink) {
    std::optional<std::vector<std::vector<Value>>> table;
    if (s.from) {
        if (!names_.isApiUserTable(*s.from))
            throw SqlError(ErrorScope::Batch, errors::invalidObject(s.from->written, line));
        beginImplicitTransaction(sink);
        table = store_->apiUsers();
        if (!table) throw SqlError(ErrorScope::Batch, errors::invalidObject(s.from->written, line));
    }
    ProbeContext context;
    context.spid = spid_;
    context.tranCount = tranCount_;
    context.serverName = engine_.config.serverName;
    context.database = database();
    context.login = login_;
    context.language = options_.language;
    context.lockTimeout = options_.lockTimeoutMs;
    context.textSize = options_.textSize;
    context.dateFirst = options_.dateFirst;
    context.lastError = lastError_;
    context.lastRowCount = lastRowCount_;
    const auto result = runSelect(s, table ? &*table : nullptr, Collation(engine_.config.caseSensitive), names_,
                                  context, line);
    sink.columns(result.columns);
    for (const auto& row : result.rows) sink.row(row);
    lastRowCount_ = static_cast<std::int64_t>(result.rows.size());
    if (options_.noCount) done(sink, DoneKind::Done, 0, kCmdSelect);
    else done(sink, DoneKind::Done, done_status::kCount, kCmdSelect, result.rows.size());
}

void Session::execute(const ExecStatement& s, int line, ReplySink& sink) {
    if (!names_.isNewDocProcedure(s.procedure))
        throw SqlError(ErrorScope::Statement, errors::procedureNotFound(s.procedure.written, line));
    try {
        callNewDoc(s, sink);
    } catch (SqlError& e) {
        e.doneKind = DoneKind::DoneProc;
        throw;
    }
}

void Session::callNewDoc(const ExecStatement& s, ReplySink& sink) {
    if (auto fault = engine_.faults.onNewDocCall()) {
        if (fault->procedure.empty()) fault->procedure = kNewDocName;
        throw SqlError(ErrorScope::Statement, std::move(*fault));
    }
    NewDocCall call = newDocCall(s.arguments, database());
    call.session = spid_;
    call.batch = batch_;
    beginImplicitTransaction(sink);
    switch (engine_.newDocTable.acquire(this, options_.lockTimeoutMs, cancelled_)) {
        case NewDocTableLock::Outcome::Acquired: break;
        case NewDocTableLock::Outcome::TimedOut: {
            auto m = errors::lockTimeout(1);
            m.procedure = kNewDocName;
            throw SqlError(ErrorScope::Statement, m);
        }
        case NewDocTableLock::Outcome::Cancelled: throw Cancelled{};
    }
    if (tranCount_ > 0) {
        store_->insertCall(call);  // the lock stays until the transaction ends
    } else {
        try {
            store_->begin();
            store_->insertCall(call);
            store_->commit();
        } catch (...) {
            store_->rollback();
            engine_.newDocTable.release(this);
            throw;
        }
        engine_.newDocTable.release(this);
    }
    lastRowCount_ = 1;
    if (!options_.noCount) done(sink, DoneKind::DoneInProc, done_status::kCount, kCmdInsert, 1);
    sink.returnStatus(0);
    done(sink, DoneKind::DoneProc, 0, kCmdExecute);
}

void Session::execute(const TransactionStatement& s, int line, ReplySink& sink) {
    using Action = TransactionStatement::Action;
    const auto command = commandOf(Statement{s, line});
    if (s.action == Action::Begin) {
        // Under IMPLICIT_TRANSACTIONS the implicit transaction opens first: @@TRANCOUNT becomes 2.
        const bool wasOpen = tranCount_ > 0;
        if (!wasOpen) beginTransaction(sink);
        if (wasOpen || options_.implicitTransactions) ++tranCount_;
        done(sink, DoneKind::Done, 0, command);
        return;
    }
    if (tranCount_ == 0) {
        if (s.onlyIfOpen) {
            done(sink, DoneKind::Done, 0, command);
            return;
        }
        throw SqlError(ErrorScope::Statement, s.action == Action::Commit ? errors::commitWithoutBegin(line)
                                                                       : errors::rollbackWithoutBegin(line));
    }
    if (s.action == Action::Commit && tranCount_ > 1) --tranCount_;
    else endTransaction(s.action == Action::Commit, &sink);
    done(sink, DoneKind::Done, 0, command);
}

void Session::beginTransaction(ReplySink& sink) {
    store_->begin();
    tranCount_ = 1;
    transactionId_ = ++engine_.transactions;
    sink.envChange({EnvChangeKind::BeginTransaction, {}, {}, transactionId_});
}

void Session::beginImplicitTransaction(ReplySink& sink) {
    if (options_.implicitTransactions && tranCount_ == 0) beginTransaction(sink);
}

void Session::endTransaction(bool commit, ReplySink* sink) {
    const auto id = transactionId_;
    tranCount_ = 0;
    transactionId_ = 0;
    try {
        if (commit) store_->commit();
        else store_->rollback();
    } catch (...) {
        engine_.newDocTable.release(this);
        if (sink) sink->envChange({EnvChangeKind::RollbackTransaction, {}, {}, id});
        throw;
    }
    engine_.newDocTable.release(this);
    if (sink)
        sink->envChange({commit ? EnvChangeKind::CommitTransaction : EnvChangeKind::RollbackTransaction, {}, {}, id});
}

std::uint16_t Session::inTransaction() const { return tranCount_ > 0 ? done_status::kInTransaction : 0; }

void Session::done(ReplySink& sink, DoneKind kind, std::uint16_t status, std::uint16_t command,
                   std::uint64_t rows) const {
    sink.done({kind, static_cast<std::uint16_t>(status | inTransaction()), command, rows});
}

}  // namespace sim
