/*
 * Runs a client's SQL text one batch at a time. runText outlines and checks the whole text first
 * and runs nothing if that fails; runBlock then walks the outline, reads each simple statement
 * again and gives it to run, which picks the matching execute. An execute reports failure by
 * throwing SqlError, which fail turns into a Caught for the enclosing TRY or into messages for the
 * client, with a rollback where one is due. The transaction count, SET options and last error
 * outlast a batch, while variables and TRY state are reset when the next one starts.
 */
#include "Session.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "AsciiCase.h"
#include "Conversions.h"
#include "DoneCommand.h"
#include "NewDocProcedure.h"
#include "Parser.h"
#include "Probes.h"
#include "RaiserrorFormat.h"
#include "SelectQuery.h"
#include "ServerErrors.h"
#include "Tokenizer.h"

namespace sim {
namespace {

// Gives a store exception the form of a severity 16 error, so that run can pass it to fail like
// any SQL error and a TRY can catch it.
ServerMessage storeFailure(const std::exception& e, int line) {
    return errors::make(50000, 16, std::string("The message store failed: ") + e.what(), line);
}

// Throws a configured fault as if the procedure had raised it, under the procedure's name unless
// the fault brings its own. Outside TRY with XACT_ABORT ON, a Raiserror fault leaves the
// transaction open and the batch running; the other kinds roll back and stop it.
[[noreturn]] void raiseFault(CallFault fault) {
    if (fault.error.procedure.empty()) fault.error.procedure = kNewDocName;
    SqlError e(ErrorScope::Statement, std::move(fault.error));
    e.honoursXactAbort = fault.kind != CallErrorKind::Raiserror;
    throw e;
}

// A literal of another kind, NULL included, and an integer that literalToInt refuses both end as
// error 245.
std::int64_t integerOf(const Literal& v, int line) {
    if (v.kind == Literal::Kind::Integer)
        if (auto n = literalToInt(v.text)) return *n;
    throw SqlError(ErrorScope::Statement, errors::conversionFailedToInt(v.text, line));
}

}  // namespace

// The engine is held by reference and must outlive the session. The store session is the session's
// own, so its transactions are separate from those of other clients.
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
        // The null sink keeps the rollback silent. The catch-all is needed because a destructor is
        // noexcept by default: an exception leaving it would end the process.
        if (tranCount_ > 0) endTransaction(false, nullptr);
    } catch (...) {
    }
}

// Returns a copy, since a reference would be read after the lock is released, while USE may be
// writing.
std::string Session::database() const {
    std::lock_guard lock(databaseMutex_);
    return database_;
}

void Session::cancel() {
    // The flag is set before the waiters wake, so a session waiting for the table finds it set.
    // Otherwise the flag is looked at between statements, and a statement already running
    // finishes.
    cancelled_ = true;
    engine_.newDocTable.wakeWaiters();
}

void Session::executeBatch(std::string_view sqlUtf8, ReplySink& sink) {
    // The empty list is a temporary that lives until runText returns, as long as the running batch
    // refers to it.
    runText(sqlUtf8, sink, {});
}

void Session::runText(std::string_view sqlUtf8, ReplySink& sink, const std::vector<BoundVariable>& variables) {
    // A cancel left over from an earlier batch must not stop this one.
    cancelled_ = false;
    tryDepth_ = 0;
    handling_.clear();
    locals_.clear();
    localTypes_.clear();
    // Drawn from one engine-wide counter; callNewDoc stamps it on each call it stores.
    batch_ = ++engine_.batches;
    std::vector<std::string> names;
    // RunningBatch refers to this vector instead of copying it, so it is filled first and lives to
    // the end of the function.
    for (const auto& v : variables) names.push_back(v.name);
    // Read once under the batch's QUOTED_IDENTIFIER: a SET inside it counts from the next batch.
    RunningBatch running{sqlUtf8, options_.quotedIdentifier, names, variables, {}};
    try {
        // Syntax first, the whole batch; then the first check that failed, in the order written.
        std::optional<bool> tableExists;
        // A failed check is kept, not thrown, so that the outline is read to the end. With a bad
        // column in the first statement and a syntax error in the third, the client hears of the
        // syntax error.
        std::exception_ptr checkFailed;
        const std::function<void(const Statement&)> check = [&](const Statement& statement) {
            if (checkFailed) return;
            try {
                compile(statement, tableExists);
            } catch (...) {
                checkFailed = std::current_exception();
            }
        };
        BatchOutline outline = outlineBatch(sqlUtf8, running.quotedIdentifier, names, check);
        if (checkFailed) std::rethrow_exception(checkFailed);
        running.outline = std::move(outline);
    } catch (const SqlError& e) {
        // Nothing of a batch that does not compile runs.
        for (const auto& m : e.messages) sink.message(m);
        // Several messages may go out, but the last one's number is what the next batch reads as
        // the last error.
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
    // A text without statements still owes the client one DONE.
    if (running.outline.statements.empty()) {
        done(sink, DoneKind::Done, 0, 0);
        return;
    }
    // Points at a local, so every way out of the run below must clear it.
    running_ = &running;
    try {
        runBlock(running.outline.statements, sink);
    } catch (const Cancelled&) {
        // A cancel leaves an open transaction open unless XACT_ABORT is ON. No DONE is sent for it
        // from here.
        if (options_.xactAbort && tranCount_ > 0) endTransaction(false, &sink);
    } catch (...) {
        running_ = nullptr;
        throw;
    }
    running_ = nullptr;
    if (doomed_ && tranCount_ > 0) {
        // A doomed transaction does not outlive its batch.
        const auto m = errors::uncommittableAtBatchEnd();
        sink.message(m);
        lastError_ = m.number;
        // Ending the transaction first also clears the count, so the DONE that follows no longer
        // says a transaction is open.
        endTransaction(false, &sink);
        done(sink, DoneKind::Done, done_status::kError, 0);
    }
}

// Checks a statement without running it. Only DECLARE and SELECT have checks; other kinds show
// their errors when they run.
void Session::compile(const Statement& statement, std::optional<bool>& tableExists) {
    if (const auto* declare = std::get_if<DeclareStatement>(&statement.body)) {
        // Called for the errors it throws; the result is dropped and the type is parsed again when
        // the DECLARE runs.
        for (const auto& v : declare->variables) parseDeclarations(v.name + " " + v.type);  // 2715, 2717
        return;
    }
    const auto* first = std::get_if<SelectStatement>(&statement.body);
    if (!first) return;
    // A missing table is no error yet: it is passed on as not existing, and runSelectPart raises
    // 208 if the statement is reached.
    auto check = [&](const SelectStatement& select) {
        bool exists = false;
        if (select.from && names_.isApiUserTable(*select.from)) {
            // The store is asked at most once per batch, and only if a SELECT names the table.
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
    // One star in any part turns the count check off for the whole union. Without a star, two
    // items joined to three raise 205.
    bool anyStar = starred(*first);
    for (const auto& part : first->unionAll) anyStar = anyStar || starred(part);
    for (const auto& part : first->unionAll)
        if (!anyStar && part.items.size() != first->items.size())
            throw SqlError(ErrorScope::Compile, errors::unionColumnCount(statement.line));
}

bool Session::runBlock(const Outline& block, ReplySink& sink) {
    for (const auto& statement : block) {
        bool goOn = true;
        if (!statement.compound) {
            // Read again as it runs: the batch's statements are never all held at once.
            Statement s = readStatement(running_->text, running_->quotedIdentifier, statement.leaf, running_->names,
                                        running_->outline.locals);
            // Parameters keep their values for the whole batch and go in here. DECLAREd variables
            // change between statements, so run binds them just before executing.
            bindVariables(s, running_->variables);
            goOn = run(std::move(s), sink);
        } else if (statement.compound->tryCatch) {
            goOn = runTryCatch(*statement.compound, sink);
        } else {
            const auto& branches = *statement.compound;
            // The condition is judged when the IF is reached, so it sees the transaction state the
            // earlier statements left. An empty branch counts as success.
            goOn = runBlock(holds(branches.condition) ? branches.first : branches.second, sink);
        }
        if (!goOn) return false;
    }
    return true;
}

bool Session::runTryCatch(const OutlineCompound& s, ReplySink& sink) {
    std::optional<SqlError> caught;
    // Counts only while the TRY block runs and is taken back on each way out, before CATCH starts.
    // An error inside CATCH thus goes to an outer TRY or, at depth 0, to the client.
    ++tryDepth_;
    try {
        const bool goOn = runBlock(s.first, sink);
        --tryDepth_;
        return goOn;
    } catch (Caught& c) {
        --tryDepth_;
        caught = std::move(c.error);
    } catch (...) {
        --tryDepth_;
        throw;
    }
    // A stack, because a CATCH block may hold another TRY. Popping on both ways out makes the
    // outer error current again for a bare THROW.
    handling_.push_back(caught->messages.back());
    lastError_ = handling_.back().number;
    bool goOn = false;
    try {
        goOn = runBlock(s.second, sink);
    } catch (...) {
        handling_.pop_back();
        throw;
    }
    handling_.pop_back();
    return goOn;
}

// Abort scope rolls back whatever the options. Other errors do so only under XACT_ABORT ON, and
// RAISERROR's not even then.
bool Session::rollsBack(const SqlError& failure) const {
    return failure.scope == ErrorScope::Abort || (options_.xactAbort && failure.honoursXactAbort);
}

bool Session::run(Statement statement, ReplySink& sink) {
    // Both checks stand outside the try block and before the statement has had any effect, so
    // neither can be taken for a SQL error.
    if (cancelled_) throw Cancelled{};
    if (engine_.faults.onStatement()) throw DropConnection();
    SqlError failure(ErrorScope::Statement, std::vector<ServerMessage>{});
    try {
        // The batch's own variables take the values they hold now.
        if (!locals_.empty()) bindVariables(statement, locals_);
        std::visit([&](auto& s) { execute(s, statement.line, sink); }, statement.body);
        // Reset only after the statement has run, so that a SELECT of the last error still reads
        // its predecessor's number.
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
    // Needs at least one message in the failure.
    lastError_ = failure.messages.back().number;
    if (tryDepth_ > 0 && failure.catchable) {
        // CATCH takes it and the client hears nothing of it; where the error would roll the
        // transaction back, inside TRY it dooms it instead.
        if (tranCount_ > 0 && rollsBack(failure)) doomed_ = true;
        throw Caught{std::move(failure)};
    }
    for (const auto& m : failure.messages) sink.message(m);
    // The rollback comes before the DONE, whose in-transaction bit must show the state after it.
    if (tranCount_ > 0 && rollsBack(failure)) endTransaction(false, &sink);
    done(sink, failure.doneKind, done_status::kError, commandOf(statement));
    // XACT_ABORT ON ends the batch at every run-time error RAISERROR does not raise.
    return failure.scope == ErrorScope::Statement && !(options_.xactAbort && failure.honoursXactAbort);
}

void Session::execute(const ThrowStatement& s, int line, ReplySink&) {
    ServerMessage m;
    if (s.rethrow) {
        // The copy keeps the caught error's own number, state and line, not those of this THROW.
        m = handling_.back();  // the parser lets a bare THROW stand only inside CATCH
    } else {
        // Both values are read before either range is checked, so a state that is no integer is
        // reported ahead of a number out of range.
        const auto number = integerOf(s.number, line);
        const auto state = integerOf(s.state, line);
        // 50000 passes and 49999 does not. The upper bound lets the cast to 32 bits below keep the
        // value.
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
    // Severity 19 without WITH LOG is an ordinary error a TRY can catch; with it the connection
    // drops.
    if (severity > 18 && !s.withLog) throw SqlError(ErrorScope::Statement, errors::severityNeedsLog(line));
    if (severity > 18) throw DropConnection();  // 20 and above end the connection; 19 is not modelled apart
    // THROW refuses a state of 300, whereas RAISERROR turns it into 1.
    if (state < 0 || state > 255) state = 1;
    ServerMessage m;
    if (s.message.kind == Literal::Kind::Integer) {
        m = errors::messageNumberNotFound(integerOf(s.message, line), static_cast<int>(severity),
                                          static_cast<int>(state), line);
    } else {
        // Severities above 18 have left already, so the clamp matters for negative ones: -1
        // becomes 0.
        m = errors::make(50000, static_cast<std::uint8_t>(std::clamp<std::int64_t>(severity, 0, 18)),
                         formatRaiserror(s.message.text, s.arguments, line), line, {},
                         static_cast<std::uint8_t>(state));
    }
    // Severity 10 returns normally, so no CATCH runs and the last error becomes 0; severity 11 is
    // raised.
    if (m.severity <= 10) {
        sink.message(m);  // information only
        done(sink, DoneKind::Done, 0, 0);
        return;
    }
    SqlError e(ErrorScope::Statement, m);
    e.honoursXactAbort = false;
    throw e;
}

void Session::execute(const SetStatement& s, int line, ReplySink& sink) {
    // Copied first because applySet changes the options in place, and the client is told only of a
    // real change.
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
        // The lock covers the swap alone, so no reply is written while another thread waits for
        // the name.
        std::lock_guard lock(databaseMutex_);
        old = database_;
        database_ = target;
    }
    lastRowCount_ = 0;
    sink.envChange({EnvChangeKind::Database, target, old, 0});
    sink.message(errors::databaseChanged(target));
    done(sink, DoneKind::Done, 0, done_command::kUse);
}

void Session::execute(ExecStatement& s, int line, ReplySink& sink) {
    if (!names_.isNewDocProcedure(s.procedure))
        throw SqlError(ErrorScope::Statement, errors::procedureNotFound(s.procedure.written, line));
    try {
        callNewDoc(s, sink);
    } catch (SqlError& e) {
        // The error is caught by reference, so the rethrow carries the changed kind and the failed
        // call ends with DONEPROC.
        e.doneKind = DoneKind::DoneProc;
        throw;
    }
}

void Session::callNewDoc(ExecStatement& s, ReplySink& sink) {
    if (auto fault = engine_.faults.onNewDocCall()) raiseFault(std::move(*fault));
    NewDocShape shape{options_.dateFormat, engine_.config.parameterWidths, engine_.config.columnWidths};
    NewDocCall call = newDocCall(std::move(s.arguments), database(), shape);
    if (auto fault = engine_.faults.onNewDocPhone(call.phone)) raiseFault(std::move(*fault));
    // Checked before the wait for the table, so a doomed transaction fails at once.
    if (doomed_) {
        auto m = errors::uncommittableTransaction(1);
        m.procedure = kNewDocName;
        throw SqlError(ErrorScope::Statement, m);
    }
    call.session = spid_;
    call.batch = batch_;
    // Opened before the wait, so under IMPLICIT_TRANSACTIONS a lock timeout can leave a
    // transaction open.
    beginImplicitTransaction(sink);
    switch (engine_.newDocTable.waitUntilFree(options_.lockTimeoutMs, cancelled_)) {
        case NewDocTableLock::Outcome::Acquired: break;
        case NewDocTableLock::Outcome::TimedOut: {
            auto m = errors::lockTimeout(1);
            m.procedure = kNewDocName;
            throw SqlError(ErrorScope::Statement, m);
        }
        // Not a SqlError, so it passes through any TRY up to runText.
        case NewDocTableLock::Outcome::Cancelled: throw Cancelled{};
    }
    store_->insertCall(std::move(call));  // inside a transaction, stored when it commits
    lastRowCount_ = 1;
    // Runs once the store has taken the call but before any reply, so the client has not yet heard
    // of the insert.
    if (auto exit = engine_.faults.onCallDone()) exit();
    // NOCOUNT drops only this count; the return status and DONEPROC still follow.
    if (!options_.noCount) done(sink, DoneKind::DoneInProc, done_status::kCount, done_command::kInsert, 1);
    sink.returnStatus(0);
    done(sink, DoneKind::DoneProc, 0, done_command::kExecute);
}

// Adds the in-transaction bit as it stands at the call, so a transaction must be opened or ended
// before its DONE is sent.
void Session::done(ReplySink& sink, DoneKind kind, std::uint16_t status, std::uint16_t command,
                   std::uint64_t rows) const {
    sink.done({kind, static_cast<std::uint16_t>(status | inTransaction()), command, rows});
}

}  // namespace sim
