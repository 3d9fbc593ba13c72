#include "Session.h"

#include <algorithm>

#include "AsciiCase.h"
#include "Conversions.h"
#include "NewDocProcedure.h"
#include "Parser.h"
#include "Probes.h"
#include "RaiserrorFormat.h"
#include "SelectQuery.h"
#include "ServerErrors.h"
#include "Tokenizer.h"

namespace sim {
namespace {

std::uint16_t commandOf(const Statement& statement) {
    struct Visitor {
        std::uint16_t operator()(const ThrowStatement&) const { return 0; }
        std::uint16_t operator()(const RaiserrorStatement&) const { return 0; }
        std::uint16_t operator()(const TryCatchStatement&) const { return 0; }
        std::uint16_t operator()(const IfStatement&) const { return 0; }
        std::uint16_t operator()(const DeclareStatement&) const { return 0; }
        std::uint16_t operator()(const SetVariableStatement&) const { return 0; }
        std::uint16_t operator()(const SetStatement&) const { return done_command::kSet; }
        std::uint16_t operator()(const UseStatement&) const { return done_command::kUse; }
        std::uint16_t operator()(const SelectStatement&) const { return done_command::kSelect; }
        std::uint16_t operator()(const ExecStatement&) const { return done_command::kExecute; }
        std::uint16_t operator()(const TransactionStatement& t) const {
            switch (t.action) {
                case TransactionStatement::Action::Begin: return done_command::kBeginTran;
                case TransactionStatement::Action::Commit: return done_command::kCommitTran;
                case TransactionStatement::Action::Save: return 0;
                case TransactionStatement::Action::Rollback: break;
            }
            return done_command::kRollbackTran;
        }
    };
    return std::visit(Visitor{}, statement.body);
}

ServerMessage storeFailure(const std::exception& e, int line) {
    return errors::make(50000, 16, std::string("The message store failed: ") + e.what(), line);
}

// Every statement of a batch, those inside TRY and CATCH blocks included.
template <typename F>
void forEachStatement(const Statements& statements, F&& f) {
    for (const auto& statement : statements) {
        if (const auto* block = std::get_if<TryCatchStatement>(&statement.body)) {
            forEachStatement(block->tryBlock, f);
            forEachStatement(block->catchBlock, f);
        } else if (const auto* branches = std::get_if<IfStatement>(&statement.body)) {
            forEachStatement(branches->then, f);
            forEachStatement(branches->otherwise, f);
        } else {
            f(statement);
        }
    }
}

[[noreturn]] void raiseFault(CallFault fault) {
    if (fault.error.procedure.empty()) fault.error.procedure = kNewDocName;
    SqlError e(ErrorScope::Statement, std::move(fault.error));
    e.honoursXactAbort = fault.kind != CallErrorKind::Raiserror;
    throw e;
}

// Deferred name resolution: it stops the batch, and a TRY at the same level does not catch it.
SqlError unknownTable(const ObjectName& name, int line) {
    SqlError e(ErrorScope::Batch, errors::invalidObject(name.written, line));
    e.catchable = false;
    return e;
}

std::int64_t integerOf(const Literal& v, int line) {
    if (v.kind == Literal::Kind::Integer)
        if (auto n = literalToInt(v.text)) return *n;
    throw SqlError(ErrorScope::Statement, errors::conversionFailedToInt(v.text, line));
}

std::string_view trimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A constant as the value and type a parameter would carry it.
Value literalValue(const Literal& v) {
    if (v.kind == Literal::Kind::Null) return std::monostate{};
    if (v.kind == Literal::Kind::Integer)
        if (const auto n = literalToInt(v.text)) return std::int64_t{*n};
    return v.text;
}

RpcType literalType(const Literal& v) {
    if (!v.sqlType.empty() && v.kind == Literal::Kind::Integer) return {RpcTypeKind::Integer, 8, false, v.sqlType};
    switch (v.kind) {
        case Literal::Kind::Integer:
            if (literalToInt(v.text)) return {RpcTypeKind::Integer, 4, false, "int"};
            return {RpcTypeKind::VarChar, 0, false, "numeric"};
        case Literal::Kind::NString:
        case Literal::Kind::Word: return {RpcTypeKind::NVarChar, 0, false, "nvarchar"};
        case Literal::Kind::Decimal: return {RpcTypeKind::VarChar, 0, false, "numeric"};
        default: return {RpcTypeKind::VarChar, 0, false, v.sqlType.empty() ? "varchar" : v.sqlType};
    }
}

}  // namespace

Session::Session(Engine::Impl& engine, std::int32_t spid, std::string login, std::string database,
                 const Language& language)
    : engine_(engine),
      spid_(spid),
      login_(std::move(login)),
      database_(std::move(database)),
      store_(engine.store.impl().openSession()),
      names_(engine.config) {
    speak(options_, language);
}

Session::~Session() {
    // SQL Server rolls back what a closing session left open.
    try {
        if (tranCount_ > 0) endTransaction(false, nullptr);
    } catch (...) {
    }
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
    runText(sqlUtf8, sink, {});
}

void Session::runText(std::string_view sqlUtf8, ReplySink& sink, const std::vector<BoundVariable>& variables) {
    cancelled_ = false;
    tryDepth_ = 0;
    handling_.clear();
    locals_.clear();
    localTypes_.clear();
    batch_ = ++engine_.batches;
    Statements statements;
    try {
        std::vector<std::string> names;
        for (const auto& v : variables) names.push_back(v.name);
        statements = parseBatch(tokenize(sqlUtf8, options_.quotedIdentifier), names);
        bindVariables(statements, variables);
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
        runBlock(statements, sink);
    } catch (const Cancelled&) {
        if (options_.xactAbort && tranCount_ > 0) endTransaction(false, &sink);
    }
    if (doomed_ && tranCount_ > 0) {
        // A doomed transaction does not outlive its batch.
        const auto m = errors::uncommittableAtBatchEnd();
        sink.message(m);
        lastError_ = m.number;
        endTransaction(false, &sink);
        done(sink, DoneKind::Done, done_status::kError, 0);
    }
}

void Session::compile(const Statements& statements) {
    std::optional<bool> tableExists;
    forEachStatement(statements, [&](const Statement& statement) {
        if (const auto* declare = std::get_if<DeclareStatement>(&statement.body)) {
            for (const auto& v : declare->variables) parseDeclarations(v.name + " " + v.type);  // 2715, 2717
            return;
        }
        const auto* first = std::get_if<SelectStatement>(&statement.body);
        if (!first) return;
        auto check = [&](const SelectStatement& select) {
            bool exists = false;
            if (select.from && names_.isApiUserTable(*select.from)) {
                if (!tableExists) tableExists = store_->apiUserTableExists();
                exists = *tableExists;
            }
            checkSelect(select, names_, exists, statement.line);
        };
        check(*first);
        for (const auto& part : first->unionAll) check(part);
        // Counted as written; a * counts its table's columns, which the run checks.
        const auto starred = [](const SelectStatement& part) {
            return std::any_of(part.items.begin(), part.items.end(),
                               [](const SelectItem& item) { return item.kind == SelectItem::Kind::Star; });
        };
        bool anyStar = starred(*first);
        for (const auto& part : first->unionAll) anyStar = anyStar || starred(part);
        for (const auto& part : first->unionAll)
            if (!anyStar && part.items.size() != first->items.size())
                throw SqlError(ErrorScope::Compile, errors::unionColumnCount(statement.line));
    });
}

bool Session::runBlock(const Statements& block, ReplySink& sink) {
    for (const auto& statement : block)
        if (!run(statement, sink)) return false;
    return true;
}

bool Session::runTryCatch(const TryCatchStatement& s, ReplySink& sink) {
    std::optional<SqlError> caught;
    ++tryDepth_;
    try {
        const bool goOn = runBlock(s.tryBlock, sink);
        --tryDepth_;
        return goOn;
    } catch (Caught& c) {
        --tryDepth_;
        caught = std::move(c.error);
    } catch (...) {
        --tryDepth_;
        throw;
    }
    handling_.push_back(caught->messages.back());
    lastError_ = handling_.back().number;
    bool goOn = false;
    try {
        goOn = runBlock(s.catchBlock, sink);
    } catch (...) {
        handling_.pop_back();
        throw;
    }
    handling_.pop_back();
    return goOn;
}

bool Session::rollsBack(const SqlError& failure) const {
    return failure.scope == ErrorScope::Abort || (options_.xactAbort && failure.honoursXactAbort);
}

bool Session::run(const Statement& statement, ReplySink& sink) {
    if (const auto* block = std::get_if<TryCatchStatement>(&statement.body)) return runTryCatch(*block, sink);
    if (const auto* branches = std::get_if<IfStatement>(&statement.body))
        return runBlock(holds(branches->condition) ? branches->then : branches->otherwise, sink);
    if (cancelled_) throw Cancelled{};
    if (engine_.faults.onStatement()) throw DropConnection();
    SqlError failure(ErrorScope::Statement, std::vector<ServerMessage>{});
    try {
        // The batch's own variables take the values they hold now.
        Statements bound;
        if (!locals_.empty()) {
            bound.push_back(statement);
            bindVariables(bound, locals_);
        }
        const Statement& running = bound.empty() ? statement : bound.front();
        std::visit([&](const auto& s) { execute(s, running.line, sink); }, running.body);
        lastError_ = 0;
        return true;
    } catch (const SqlError& e) {
        failure = e;
    } catch (const sqlite::Error& e) {
        failure = SqlError(ErrorScope::Statement, storeFailure(e, statement.line));
    }
    return fail(failure, statement, sink);
}

bool Session::fail(SqlError& failure, const Statement& statement, ReplySink& sink) {
    lastError_ = failure.messages.back().number;
    if (tryDepth_ > 0 && failure.catchable) {
        // CATCH takes it and the client hears nothing of it; where the error would roll the
        // transaction back, inside TRY it dooms it instead.
        if (tranCount_ > 0 && rollsBack(failure)) doomed_ = true;
        throw Caught{std::move(failure)};
    }
    for (const auto& m : failure.messages) sink.message(m);
    if (tranCount_ > 0 && rollsBack(failure)) endTransaction(false, &sink);
    done(sink, failure.doneKind, done_status::kError, commandOf(statement));
    // XACT_ABORT ON ends the batch at every run-time error RAISERROR does not raise.
    return failure.scope == ErrorScope::Statement && !(options_.xactAbort && failure.honoursXactAbort);
}

void Session::execute(const ThrowStatement& s, int line, ReplySink&) {
    ServerMessage m;
    if (s.rethrow) {
        m = handling_.back();  // the parser lets a bare THROW stand only inside CATCH
    } else {
        const auto number = integerOf(s.number, line);
        const auto state = integerOf(s.state, line);
        if (number < 50000 || number > 2147483647)
            throw SqlError(ErrorScope::Statement, errors::throwNumberOutOfRange(number, line));
        if (state < 0 || state > 255)
            throw SqlError(ErrorScope::Statement,
                           errors::make(35100, 16,
                                        "Error number " + std::to_string(state) +
                                            " in the THROW statement is outside the valid range. Specify an "
                                            "error number in the valid range of 0 to 255.",
                                        line, {}, 10));
        m = errors::make(static_cast<std::int32_t>(number), 16, s.message.text, line, {},
                         static_cast<std::uint8_t>(state));
    }
    // THROW ends the batch where no TRY takes it, and it honours XACT_ABORT.
    throw SqlError(ErrorScope::Batch, m);
}

void Session::execute(const RaiserrorStatement& s, int line, ReplySink& sink) {
    lastRowCount_ = 0;
    const auto severity = integerOf(s.severity, line);
    auto state = integerOf(s.state, line);
    if (severity > 18 && !s.withLog) throw SqlError(ErrorScope::Statement, errors::severityNeedsLog(line));
    if (severity > 18) throw DropConnection();  // 20 and above end the connection; 19 is not modelled apart
    if (state < 0 || state > 255) state = 1;
    ServerMessage m;
    if (s.message.kind == Literal::Kind::Integer) {
        m = errors::messageNumberNotFound(integerOf(s.message, line), static_cast<int>(severity),
                                          static_cast<int>(state), line);
    } else {
        m = errors::make(50000, static_cast<std::uint8_t>(std::clamp<std::int64_t>(severity, 0, 18)),
                         formatRaiserror(s.message.text, s.arguments, line), line, {},
                         static_cast<std::uint8_t>(state));
    }
    if (m.severity <= 10) {
        sink.message(m);  // information only
        done(sink, DoneKind::Done, 0, 0);
        return;
    }
    SqlError e(ErrorScope::Statement, m);
    e.honoursXactAbort = false;
    throw e;
}

void Session::execute(const DeclareStatement& s, int line, ReplySink&) {
    for (const auto& v : s.variables) {
        const DeclaredType type = parseDeclarations(v.name + " " + v.type).front().type;
        locals_.push_back({v.name, Literal{Literal::Kind::Null, {}, type.name}});
        localTypes_.push_back(type);
        if (v.initial) assign(locals_.size() - 1, *v.initial, line);
    }
}

void Session::execute(const SetVariableStatement& s, int line, ReplySink&) {
    std::size_t at = 0;
    while (at < locals_.size() && !asciiEqualNoCase(locals_[at].name, s.name)) ++at;
    if (at == locals_.size()) throw SqlError(ErrorScope::Batch, errors::mustDeclareVariable(s.name, line));
    Literal value = s.value;
    if (s.length) {
        if (value.kind == Literal::Kind::Null) value = Literal{};
        else value = Literal{Literal::Kind::Integer, std::to_string(utf8Characters(trimTrailingBlanks(value.text)))};
    }
    assign(at, value, line);
}

// A value converted to the variable's type as SET converts it: 245 for a text that is no number.
void Session::assign(std::size_t at, const Literal& value, int line) {
    RpcParameter given;
    given.value = literalValue(value);
    given.type = literalType(value);
    try {
        Literal converted = bindParameter(given, localTypes_[at], {});
        converted.sqlType = localTypes_[at].name;
        locals_[at].value = std::move(converted);
    } catch (const SqlError&) {
        if (value.kind == Literal::Kind::String || value.kind == Literal::Kind::NString)
            throw SqlError(ErrorScope::Abort, errors::conversionFailedToInt(value.text, line));
        throw;
    }
    lastRowCount_ = 0;
}

void Session::execute(const SetStatement& s, int line, ReplySink& sink) {
    const std::string language = options_.language;
    applySet(options_, s, line);
    if (options_.language != language) {
        sink.envChange({EnvChangeKind::Language, options_.language, language, 0});
        sink.message(errors::languageChanged(options_.language));
    }
    lastRowCount_ = 0;
    done(sink, DoneKind::Done, 0, done_command::kSet);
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
    lastRowCount_ = 0;
    sink.envChange({EnvChangeKind::Database, target, old, 0});
    sink.message(errors::databaseChanged(target));
    done(sink, DoneKind::Done, 0, done_command::kUse);
}

void Session::execute(const SelectStatement& s, int line, ReplySink& sink) {
    auto result = runSelectPart(s, line, sink);
    for (const auto& part : s.unionAll) appendUnionAll(result, runSelectPart(part, line, sink), line);
    sink.columns(result.columns);
    for (const auto& row : result.rows) sink.row(row);
    lastRowCount_ = static_cast<std::int64_t>(result.rows.size());
    if (options_.noCount) done(sink, DoneKind::Done, 0, done_command::kSelect);
    else done(sink, DoneKind::Done, done_status::kCount, done_command::kSelect, result.rows.size());
}

SelectResult Session::runSelectPart(const SelectStatement& s, int line, ReplySink& sink) {
    std::optional<std::vector<std::vector<Value>>> table;
    if (s.from) {
        if (!names_.isApiUserTable(*s.from)) throw unknownTable(*s.from, line);
        beginImplicitTransaction(sink);
        table = store_->apiUsers();
        if (!table) throw unknownTable(*s.from, line);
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
    context.xactState = xactState();
    context.handling = handling_.empty() ? nullptr : &handling_.back();
    return runSelect(s, table ? &*table : nullptr, Collation(engine_.config.caseSensitive), names_, context, line);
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
    if (auto fault = engine_.faults.onNewDocCall()) raiseFault(std::move(*fault));
    NewDocShape shape{options_.dateFormat, engine_.config.parameterWidths, engine_.config.columnWidths};
    NewDocCall call = newDocCall(s.arguments, database(), shape);
    if (auto fault = engine_.faults.onNewDocPhone(call.phone)) raiseFault(std::move(*fault));
    if (doomed_) {
        auto m = errors::uncommittableTransaction(1);
        m.procedure = kNewDocName;
        throw SqlError(ErrorScope::Statement, m);
    }
    call.session = spid_;
    call.batch = batch_;
    beginImplicitTransaction(sink);
    switch (engine_.newDocTable.waitUntilFree(options_.lockTimeoutMs, cancelled_)) {
        case NewDocTableLock::Outcome::Acquired: break;
        case NewDocTableLock::Outcome::TimedOut: {
            auto m = errors::lockTimeout(1);
            m.procedure = kNewDocName;
            throw SqlError(ErrorScope::Statement, m);
        }
        case NewDocTableLock::Outcome::Cancelled: throw Cancelled{};
    }
    store_->insertCall(call);  // inside a transaction, stored when it commits
    lastRowCount_ = 1;
    if (auto exit = engine_.faults.onCallDone()) exit();
    if (!options_.noCount) done(sink, DoneKind::DoneInProc, done_status::kCount, done_command::kInsert, 1);
    sink.returnStatus(0);
    done(sink, DoneKind::DoneProc, 0, done_command::kExecute);
}

void Session::execute(const TransactionStatement& s, int line, ReplySink& sink) {
    using Action = TransactionStatement::Action;
    const auto command = commandOf(Statement{s, line});
    // BEGIN TRANSACTION and COMMIT set @@ROWCOUNT to 0, as USE, SET and RAISERROR do.
    if (s.action == Action::Begin || s.action == Action::Commit) lastRowCount_ = 0;
    if (s.action == Action::Begin) {
        // Under IMPLICIT_TRANSACTIONS the implicit transaction opens first: @@TRANCOUNT becomes 2.
        const bool wasOpen = tranCount_ > 0;
        if (!wasOpen) beginTransaction(sink);
        if (!wasOpen) transactionName_ = s.name;  // only the outermost name means anything
        if (wasOpen || options_.implicitTransactions) ++tranCount_;
        done(sink, DoneKind::Done, 0, command);
        return;
    }
    if (s.guard && !holds(*s.guard)) {
        done(sink, DoneKind::Done, 0, command);
        return;
    }
    if (s.action == Action::Save) {
        if (tranCount_ == 0) throw SqlError(ErrorScope::Statement, errors::saveWithoutTransaction(line));
        if (doomed_) throw SqlError(ErrorScope::Statement, errors::uncommittableTransaction(line));
        store_->savePoint(savePoints_.size());
        savePoints_.push_back(s.name);
        done(sink, DoneKind::Done, 0, command);
        return;
    }
    if (tranCount_ == 0) {
        throw SqlError(ErrorScope::Statement, s.action == Action::Commit ? errors::commitWithoutBegin(line)
                                                                         : errors::rollbackWithoutBegin(line));
    }
    // A name other than the outermost transaction's is a save point's: back to the latest of
    // that name, the transaction and @@TRANCOUNT as they are. Names are compared exactly, as
    // SQL Server compares them whatever the collation.
    if (s.action == Action::Rollback && !s.name.empty() && s.name != transactionName_) {
        const auto at = std::find(savePoints_.rbegin(), savePoints_.rend(), s.name);
        if (at == savePoints_.rend()) throw SqlError(ErrorScope::Statement, errors::noSuchSavePoint(s.name, line));
        if (doomed_) throw SqlError(ErrorScope::Statement, errors::uncommittableTransaction(line));
        const auto number = static_cast<std::size_t>(savePoints_.rend() - at) - 1;
        store_->rollbackTo(number);
        savePoints_.resize(number + 1);
        done(sink, DoneKind::Done, 0, command);
        return;
    }
    if (s.action == Action::Commit && doomed_)
        throw SqlError(ErrorScope::Statement, errors::uncommittableTransaction(line));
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
    savePoints_.clear();
    transactionName_.clear();
    tranCount_ = 0;
    doomed_ = false;
    transactionId_ = 0;
    try {
        if (commit) store_->commit();
        else store_->rollback();
    } catch (...) {
        if (sink) sink->envChange({EnvChangeKind::RollbackTransaction, {}, {}, id});
        throw;
    }
    if (sink)
        sink->envChange({commit ? EnvChangeKind::CommitTransaction : EnvChangeKind::RollbackTransaction, {}, {}, id});
}

std::int64_t Session::xactState() const {
    return tranCount_ == 0 ? 0 : doomed_ ? -1 : 1;
}

bool Session::holds(const TransactionGuard& guard) const {
    const std::int64_t left = guard.xactState ? xactState() : tranCount_;
    const std::string& op = guard.comparison;
    if (op == "=") return left == guard.value;
    if (op == "<>" || op == "!=") return left != guard.value;
    if (op == "<") return left < guard.value;
    if (op == ">") return left > guard.value;
    if (op == "<=") return left <= guard.value;
    return left >= guard.value;
}

std::uint16_t Session::inTransaction() const {
    return tranCount_ > 0 ? done_status::kInTransaction : 0;
}

void Session::done(ReplySink& sink, DoneKind kind, std::uint16_t status, std::uint16_t command,
                   std::uint64_t rows) const {
    sink.done({kind, static_cast<std::uint16_t>(status | inTransaction()), command, rows});
}

}  // namespace sim
