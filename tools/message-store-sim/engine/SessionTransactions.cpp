// Transactions of a session: BEGIN, COMMIT, ROLLBACK and save points, with SQL Server's
// nesting, doomed transactions and the descriptors the client is told.
#include <algorithm>

#include "DoneCommand.h"
#include "ServerErrors.h"
#include "Session.h"

namespace sim {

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

}  // namespace sim
