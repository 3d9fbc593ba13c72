#include "dispatch/DeliverySender.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/FileFailure.h"
#include "dispatch/RoundTripRunner.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SendTexts.h"

namespace dispatch {
namespace {

constexpr char kInterrupted[] = "Remessa interrompida : nada mais sera enviado";

std::vector<ReportRow> rowsOf(const std::vector<DeliveryBatch::Entry>& entries) {
    std::vector<ReportRow> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) rows.push_back(entry.reportRow);
    return rows;
}

// The report names a refusal by the server's number, so rows can be sorted by cause.
std::string refusedDetail(const gateway::RoundTrip& trip) {
    return "erro " + std::to_string(trip.number) + ": " + trip.message;
}

}  // namespace

void DeliveryBatch::append(std::string statement, ReportRow reportRow) {
    entries_.push_back(Entry{std::move(statement), reportRow, 0});
}

DeliverySender::DeliverySender(gateway::StorePort& store, gateway::LogSink& log, DeliveryReport& report,
                               SendJournal* journal, StopCheck stop)
    : store_(store), log_(log), report_(report), journal_(journal), stopCheck_(std::move(stop)) {}

void DeliverySender::HeldLog::logLine(common::Cp1252View message) {
    if (holding_) lines_.emplace_back(message);
    else log_.logLine(message);
}

void DeliverySender::HeldLog::release() {
    holding_ = false;
    for (const common::Cp1252Text& line : lines_) log_.logLine(line);
    lines_.clear();
}

void DeliverySender::poll(DeliveryBatch& batch) {
    if (inFlight() && runner_->ready()) settleInFlight(batch);
}

void DeliverySender::settleInFlight(DeliveryBatch& batch) {
    if (!inFlight()) return;
    const gateway::RoundTrip trip = runner_->finish();
    InFlight flight = std::move(inFlight_);
    inFlight_ = InFlight{};
    const bool failed = take(flight.batch, flight.rows, trip, false).submissionFailed;
    // What it keeps goes out first next time, as if nothing had been read meanwhile.
    auto& kept = flight.batch.entries_;
    batch.entries_.insert(batch.entries_.begin(), std::make_move_iterator(kept.begin()),
                          std::make_move_iterator(kept.end()));
    batch.unsent_ += flight.batch.unsent_;
    settle(batch, flight.end);
    if (failed && !interrupted()) log_.logLine(kSubmissionFailed);
    held_.release();
}

bool DeliverySender::startInFlight(DeliveryBatch& batch) {
    const std::vector<ReportRow> rows = rowsOf(batch.entries_);
    if (rows.empty() || !mayGoOut(rows)) return false;
    std::string statements;
    for (const auto& entry : batch.entries_) statements += entry.statement;
    anySubmitted_ = true;
    inFlight_.end = batch.entries_.back().reportRow + 1;
    inFlight_.rows = rows;
    inFlight_.batch.entries_ = std::move(batch.entries_);
    batch.entries_.clear();
    runner_->start(std::move(statements));
    held_.hold();
    return true;
}

void DeliverySender::SubmitBatch(DeliveryBatch& batch) {
    settleInFlight(batch);
    if (batch.isEmpty()) return;
    // Its outcome is taken later; one that cannot go out is dealt with here, as always.
    if (runner_ != nullptr && startInFlight(batch)) return;
    const ReportRow end = batch.entries_.empty() ? ReportRow() : batch.entries_.back().reportRow + 1;
    const bool failed = deliver(batch, false).submissionFailed;
    settle(batch, end);
    // A stop asked for is no failure of the store's.
    if (failed && !interrupted()) log_.logLine(kSubmissionFailed);
}

bool DeliverySender::SubmitFinal(DeliveryBatch& batch) {
    settleInFlight(batch);
    if (batch.isEmpty()) return !halted();
    const ReportRow end = batch.entries_.empty() ? ReportRow() : batch.entries_.back().reportRow + 1;
    const bool allStored = deliver(batch, true).allStored;
    settle(batch, end);
    return allStored;
}

void DeliverySender::keepBack(ReportRow row) {
    report_.mark(row, Situacao::Bloqueado, kDetalheBloqueado);
    if (journal_ == nullptr || stop_ == SendStop::JournalFailed) return;
    try {
        journal_->recordKeptBack(report_, {row});
    } catch (const std::exception& error) {
        haltOnJournal(error);
    }
}

void DeliverySender::settle(const DeliveryBatch& batch, ReportRow end) {
    // Rows still waiting in the batch may yet change; every row before them is final.
    try {
        report_.settleBefore(batch.entries_.empty() ? end : batch.entries_.front().reportRow);
    } catch (const std::exception& error) {
        // A report that cannot be written stops the send as a journal that cannot: the
        // journal, still whole, gives the report at the next start.
        haltOnFile(SendStop::ReportFailed, "ERRO: relatorio da remessa nao pode ser gravado : ", error);
    }
}

void DeliverySender::dropUnsendable(DeliveryBatch& batch) {
    // Their rows keep "nao enviado" (or the refusal they already had); a stop names itself.
    if (interrupted())
        for (const auto& entry : batch.entries_)
            if (entry.refusals == 0) report_.mark(entry.reportRow, Situacao::NaoGravado, kNotSentInterrupted);
    // Written down as never sent, so a damaged journal cannot leave them in doubt.
    if (!batch.entries_.empty()) journalOutcome(rowsOf(batch.entries_));
    batch.unsent_ += batch.entries_.size();
    batch.entries_.clear();
}

bool DeliverySender::mayGoOut(const std::vector<ReportRow>& rows) {
    if (halted()) return false;
    if (stopCheck_ && stopCheck_()) {
        stop_ = SendStop::Interrupted;
        last_ = {kInterrupted, 0, std::nullopt};
        log_.logLine(kInterrupted);
        return false;
    }
    if (journal_ == nullptr) return true;
    try {
        journal_->allowThrough(*std::max_element(rows.begin(), rows.end()) + 1);
        journal_->recordSubmitting(report_, rows);
        return true;
    } catch (const std::exception& error) {
        haltOnJournal(error);
        return false;
    }
}

gateway::RoundTrip DeliverySender::roundTrip(std::string_view statements) {
    anySubmitted_ = true;
    return gateway::submitInOneTransaction(store_, statements);
}

void DeliverySender::journalOutcome(const std::vector<ReportRow>& rows, bool final) {
    if (journal_ == nullptr || stop_ == SendStop::JournalFailed) return;
    try {
        journal_->recordOutcome(report_, rows, final);
    } catch (const std::exception& error) {
        haltOnJournal(error);
    }
}

void DeliverySender::haltOnJournal(const std::exception& error) {
    // Without its record nothing may go out: the send ends as on a broken link.
    haltOnFile(SendStop::JournalFailed, "ERRO: jornal da remessa nao pode ser gravado : ", error);
}

void DeliverySender::haltOnFile(SendStop stop, const char* words, const std::exception& error) {
    stop_ = stop;
    if (const auto* file = dynamic_cast<const common::FileFailure*>(&error)) fileError_ = file->code();
    last_ = {std::string(words) + error.what(), 0, std::nullopt};
    log_.logFailure(common::Cp1252View(last_.text));
}

void DeliverySender::noteFailure(const gateway::RoundTrip& trip) {
    last_ = {trip.message, trip.number, trip.severity};
    if (trip.linkLost()) stop_ = SendStop::LinkLost;
    lastLockTimeout_ = trip.lockTimeout;
}

void DeliverySender::stopAfterRefusedRow() {
    if (halted()) return;
    stop_ = lastLockTimeout_ ? SendStop::LockTimeout : SendStop::RowRefused;
}

DeliverySender::Outcome DeliverySender::deliver(DeliveryBatch& batch, bool final) {
    const std::vector<ReportRow> rows = rowsOf(batch.entries_);
    if (rows.empty() || !mayGoOut(rows)) {
        dropUnsendable(batch);
        return {true, false};
    }
    std::string statements;
    for (const auto& entry : batch.entries_) statements += entry.statement;
    return take(batch, rows, roundTrip(statements), final);
}

DeliverySender::Outcome DeliverySender::take(DeliveryBatch& batch, const std::vector<ReportRow>& rows,
                                             const gateway::RoundTrip& trip, bool final) {
    if (trip.stored()) {
        for (const ReportRow row : rows) report_.mark(row, Situacao::Gravado);
        journalOutcome(rows);
        batch.entries_.clear();
        return {false, true};
    }
    noteFailure(trip);
    if (trip.linkLost()) {
        // A lost reply looks the same as a batch that never ran: the client cannot tell.
        for (const ReportRow row : rows) report_.mark(row, Situacao::Incerto, trip.message);
        journalOutcome(rows);
        batch.entries_.clear();
        return {true, false};
    }
    // Refused, and rolled back whole: one statement per transaction tells which.
    return {true, findRefused(batch, final)};
}

bool DeliverySender::findRefused(DeliveryBatch& batch, bool final) {
    std::vector<DeliveryBatch::Entry> kept;
    bool allStored = true;
    const gateway::RoundTrip* lockedBy = nullptr;
    gateway::RoundTrip lock;
    for (auto& entry : batch.entries_) {
        if (lockedBy != nullptr) {
            // Not tried: each would wait out the same lock. It keeps its chance for the next submission.
            allStored = false;
            report_.mark(entry.reportRow, Situacao::NaoGravado, refusedDetail(*lockedBy));
            journalOutcome({entry.reportRow}, false);
            kept.push_back(std::move(entry));
            continue;
        }
        const std::vector<ReportRow> row{entry.reportRow};
        if (!mayGoOut(row)) {
            allStored = false;
            if (interrupted() && entry.refusals == 0)
                report_.mark(entry.reportRow, Situacao::NaoGravado, kNotSentInterrupted);
            journalOutcome(row);
            ++batch.unsent_;  // never sent again; its row stays as it is
            continue;
        }
        // The last submission gives a first refusal its one retry at once.
        const int tries = final && entry.refusals == 0 ? 2 : 1;
        gateway::RoundTrip trip;
        for (int attempt = 0; attempt < tries; ++attempt) {
            trip = roundTrip(entry.statement);
            if (trip.stored() || trip.linkLost()) break;
            ++entry.refusals;
        }
        if (trip.stored()) {
            report_.mark(entry.reportRow, Situacao::Gravado);
        } else if (trip.linkLost()) {
            allStored = false;
            noteFailure(trip);
            report_.mark(entry.reportRow, Situacao::Incerto, trip.message);
        } else {
            allStored = false;
            noteFailure(trip);
            report_.mark(entry.reportRow, Situacao::NaoGravado, refusedDetail(trip));
            if (trip.lockTimeout) {
                lock = trip;
                lockedBy = &lock;
            }
            // Kept once, so a passing cause (a lock time-out) gets its retry with the next submission.
            if (entry.refusals < 2) {
                journalOutcome(row, false);
                kept.push_back(std::move(entry));
                continue;
            }
        }
        journalOutcome(row);
    }
    batch.entries_ = std::move(kept);
    return allStored;
}

}  // namespace dispatch
