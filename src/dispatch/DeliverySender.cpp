#include "dispatch/DeliverySender.h"

#include <utility>

#include "gateway/DatabaseError.h"
#include "gateway/Submission.h"

namespace dispatch {
namespace {

constexpr const char* kSubmissionFailed = "Erro na gravacao do registro";

std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Erro desconhecido";
    }
}

// SQL Server's lock time-out: the table is held, and every other statement would wait as long.
constexpr std::int32_t kLockTimeout = 1222;

bool isLockTimeout(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const gateway::DatabaseError& e) {
        for (const auto& record : e.records())
            if (record.number == kLockTimeout) return true;
        return false;
    } catch (...) {
        return false;
    }
}

bool isLink(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return gateway::isLinkFailure(e);
    } catch (...) {
        return true;
    }
}

}  // namespace

void DeliveryBatch::append(std::string statement, std::size_t reportRow) {
    entries_.push_back(Entry{std::move(statement), reportRow, 0});
}

DeliverySender::DeliverySender(gateway::StorePort& store, gateway::LogSink& log, DeliveryReport& report)
    : store_(store), log_(log), report_(report) {}

void DeliverySender::submit(DeliveryBatch& batch) {
    if (batch.isEmpty()) return;
    const std::size_t end = batch.entries_.empty() ? 0 : batch.entries_.back().reportRow + 1;
    const bool failed = deliver(batch, false).submissionFailed;
    settle(batch, end);
    if (failed) log_.logLine(kSubmissionFailed);
}

void DeliverySender::submitFinal(DeliveryBatch& batch) {
    if (batch.isEmpty()) return;
    const std::size_t end = batch.entries_.empty() ? 0 : batch.entries_.back().reportRow + 1;
    const bool allStored = deliver(batch, true).allStored;
    settle(batch, end);
    if (allStored) return;
    // Not everything was stored: the send must not end as a success.
    if (linkError_) std::rethrow_exception(linkError_);
    std::rethrow_exception(batchError_);
}

void DeliverySender::settle(const DeliveryBatch& batch, std::size_t end) {
    // Rows still waiting in the batch may yet change; every row before them is final.
    report_.settleBefore(batch.entries_.empty() ? end : batch.entries_.front().reportRow);
}

void DeliverySender::dropUnsendable(DeliveryBatch& batch) {
    // Their rows keep "nao enviado" (or the refusal they already had).
    batch.unsent_ += batch.entries_.size();
    batch.entries_.clear();
}

DeliverySender::Outcome DeliverySender::deliver(DeliveryBatch& batch, bool final) {
    // On a dead link nothing goes out.
    if (linkError_) {
        dropUnsendable(batch);
        return {true, false};
    }
    std::string statements;
    for (const auto& entry : batch.entries_) statements += entry.statement;
    const std::exception_ptr error = sendInOneTransaction(statements);
    if (!error) {
        for (const auto& entry : batch.entries_) report_.mark(entry.reportRow, Situacao::Gravado);
        batch.entries_.clear();
        return {false, true};
    }
    if (isLink(error)) {
        // A lost reply looks the same as a batch that never ran: the client cannot tell.
        linkError_ = error;
        const std::string detail = messageOf(error);
        for (const auto& entry : batch.entries_) report_.mark(entry.reportRow, Situacao::Incerto, detail);
        batch.entries_.clear();
        return {true, false};
    }
    // Refused, and rolled back whole: one statement per transaction tells which.
    gateway::rollBackLeftover(store_);
    batchError_ = error;
    return {true, findRefused(batch, final)};
}

std::exception_ptr DeliverySender::sendInOneTransaction(std::string_view statements) {
    try {
        store_.close();
        store_.execute(gateway::inOneTransaction(statements));
        store_.close();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

bool DeliverySender::findRefused(DeliveryBatch& batch, bool final) {
    std::vector<DeliveryBatch::Entry> kept;
    bool allStored = true;
    std::exception_ptr lockedBy;
    for (auto& entry : batch.entries_) {
        if (linkError_) {
            allStored = false;
            ++batch.unsent_;  // never sent again; its row stays as it is
            continue;
        }
        if (lockedBy) {
            // Not tried: each would wait out the same lock. It keeps its chance for the next submission.
            allStored = false;
            report_.mark(entry.reportRow, Situacao::NaoGravado, messageOf(lockedBy));
            kept.push_back(std::move(entry));
            continue;
        }
        // The last submission gives a first refusal its one retry at once.
        const int tries = final && entry.refusals == 0 ? 2 : 1;
        std::exception_ptr error;
        for (int attempt = 0; attempt < tries; ++attempt) {
            error = sendInOneTransaction(entry.statement);
            if (!error || isLink(error)) break;
            gateway::rollBackLeftover(store_);
            ++entry.refusals;
        }
        if (error) allStored = false;
        if (!error) {
            report_.mark(entry.reportRow, Situacao::Gravado);
        } else if (isLink(error)) {
            linkError_ = error;
            report_.mark(entry.reportRow, Situacao::Incerto, messageOf(error));
        } else {
            report_.mark(entry.reportRow, Situacao::NaoGravado, messageOf(error));
            if (isLockTimeout(error)) lockedBy = error;
            // Kept once, so a passing cause (a lock time-out) gets its retry with the next submission.
            if (entry.refusals < 2) kept.push_back(std::move(entry));
        }
    }
    batch.entries_ = std::move(kept);
    return allStored;
}

}  // namespace dispatch
