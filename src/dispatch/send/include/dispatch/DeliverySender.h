#pragma once
// Submitting statements so that each recipient is stored once or named as not
// stored: a hundred statements per round trip, each submission one transaction,
// and after a refused submission its statements one by one, to find the refused ones.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dispatch/DeliveryReport.h"
#include "dispatch/ReportRow.h"
#include "dispatch/SendOutcome.h"
#include "gateway/LogSink.h"
#include "gateway/StorePort.h"
#include "gateway/Submission.h"

namespace dispatch {

class RoundTripRunner;
class SendJournal;

// A hundred statements per round trip. The instant send counts the file's lines
// (label and template included), the scheduled send the statements of each row.
inline constexpr int kSubmitEvery = 100;

// The reason of a recipient a stop asked for from outside kept from going out.
inline constexpr const char* kNotSentInterrupted = "nao enviado (interrompido)";

// Statements waiting for a submission, each with its recipient's report row.
class DeliveryBatch {
public:
    void append(std::string statement, ReportRow reportRow);
    bool isEmpty() const { return entries_.empty() && unsent_ == 0; }
    std::size_t size() const { return entries_.size() + unsent_; }

    struct Entry {
        std::string statement;
        ReportRow reportRow;
        int refusals = 0;  // submissions of its own the server refused
    };

private:
    friend class DeliverySender;
    std::vector<Entry> entries_;
    // Statements that can no longer go out (the link broke): counted, not kept, so a
    // long send after a broken link does not hold every statement in memory.
    std::size_t unsent_ = 0;
};

// Asked before every round trip: true when nothing more may go out.
using StopCheck = std::function<bool()>;

class DeliverySender {
public:
    // With a journal, no round trip goes out before the journal says its rows may, and
    // each one's rows and outcome are written down; a journal that fails stops the send.
    DeliverySender(gateway::StorePort& store, gateway::LogSink& log, DeliveryReport& report,
                   SendJournal* journal = nullptr, StopCheck stop = {});

    // With a runner, SubmitBatch only starts its round trip: its outcome is taken by
    // poll or settleInFlight, and until then the lines logged through lineLog are held
    // back, so the log reads as if the trip had been waited for. Without one (the
    // default) every submission is waited for where it is made.
    void overlapWith(RoundTripRunner* runner) { runner_ = runner; }
    // Where a send logs the lines that follow a submission.
    gateway::LogSink& lineLog() { return held_; }
    // Takes the outcome of the submission on the wire if it has one by now; cheap.
    void poll(DeliveryBatch& batch);
    // Waits for the submission on the wire, takes its outcome and writes the held lines.
    // Statements it leaves for the next submission go before those of `batch`.
    void settleInFlight(DeliveryBatch& batch);

    // A submission in the course of a send: a failure is logged as "Erro na gravacao do
    // registro" and the send goes on. A statement refused on its own stays for the next
    // submission; refused a second time it is dropped as nao_gravado.
    void SubmitBatch(DeliveryBatch& batch);
    // The last submission of a send (or of a schedule row): a refused statement gets its
    // one retry at once. True when every statement ended up stored.
    bool SubmitFinal(DeliveryBatch& batch);

    // A recipient the opt-out list keeps back: bloqueado in the report and written down in
    // the journal, so an interrupted send's report names it too; no statement goes out for it.
    void keepBack(ReportRow row);

    // A schedule row that was not stored whole ends the send: no round trip goes out after it.
    void stopAfterRefusedRow();

    // After a broken link, a failed journal or report, a stop or a refused row, no round trip is tried any more.
    bool halted() const { return stop_ != SendStop::None; }
    bool interrupted() const { return stop_ == SendStop::Interrupted; }
    bool linkLost() const { return stop_ == SendStop::LinkLost; }
    // What halted it, and the system's code when its journal or report failed.
    SendStop stop() const { return stop_; }
    const std::error_code& fileError() const { return fileError_; }
    // Whether any round trip went out.
    bool anySubmitted() const { return anySubmitted_; }
    // The server's or the link's last message, or why the send stopped.
    const LastMessage& lastMessage() const { return last_; }

private:
    // Lines logged while a submission is on the wire wait for its outcome.
    class HeldLog : public gateway::LogSink {
    public:
        explicit HeldLog(gateway::LogSink& log) : log_(log) {}
        void logLine(common::Cp1252View message) override;
        void hold() { holding_ = true; }
        void release();

    private:
        gateway::LogSink& log_;
        bool holding_ = false;
        std::vector<common::Cp1252Text> lines_;
    };
    // What the submission on the wire carries until its outcome is known.
    struct InFlight {
        DeliveryBatch batch;
        std::vector<ReportRow> rows;
        ReportRow end;
    };
    bool inFlight() const { return !inFlight_.rows.empty(); }
    // Starts the batch's round trip on the runner; false when it may not go out.
    bool startInFlight(DeliveryBatch& batch);
    struct Outcome {
        bool submissionFailed = false;  // the first round trip did not store the batch
        bool allStored = true;          // yet every statement ended up stored
    };
    // The outcome of a round trip of the whole batch, once it is known.
    Outcome take(DeliveryBatch& batch, const std::vector<ReportRow>& rows, const gateway::RoundTrip& trip, bool final);
    Outcome deliver(DeliveryBatch& batch, bool final);
    // One round trip of these rows, journaled around it; a halted send sends nothing.
    gateway::RoundTrip roundTrip(std::string_view statements);
    // Not `final` for rows that stay in the batch for a later submission.
    void journalOutcome(const std::vector<ReportRow>& rows, bool final = true);
    void haltOnJournal(const std::exception& error);
    // A file the send cannot do without failed: nothing more goes out.
    void haltOnFile(SendStop stop, const char* words, const std::exception& error);
    bool mayGoOut(const std::vector<ReportRow>& rows);
    void noteFailure(const gateway::RoundTrip& trip);
    // True when every statement was stored after all.
    bool findRefused(DeliveryBatch& batch, bool final);
    // The report rows of a submission that no later one can change.
    void settle(const DeliveryBatch& batch, ReportRow end);
    void dropUnsendable(DeliveryBatch& batch);

    gateway::StorePort& store_;
    gateway::LogSink& log_;
    HeldLog held_{log_};
    RoundTripRunner* runner_ = nullptr;
    InFlight inFlight_;
    DeliveryReport& report_;
    SendJournal* journal_;
    StopCheck stopCheck_;
    SendStop stop_ = SendStop::None;
    bool lastLockTimeout_ = false;  // the last refusal was a held table's
    std::error_code fileError_;
    bool anySubmitted_ = false;
    LastMessage last_;
};

}  // namespace dispatch
