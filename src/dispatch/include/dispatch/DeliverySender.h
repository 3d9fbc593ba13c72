#pragma once
// Submitting statements so that each recipient is stored once or named as not
// stored: a hundred statements per round trip, each submission one transaction,
// and after a refused submission its statements one by one, to find the refused ones.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/DeliveryReport.h"
#include "gateway/LogSink.h"
#include "gateway/StorePort.h"

namespace dispatch {

// A hundred statements per round trip. The instant send counts the file's lines
// (label and template included), the scheduled send the statements of each row.
inline constexpr std::int64_t kSubmitEvery = 100;

// Statements waiting for a submission, each with its recipient's report row.
class DeliveryBatch {
public:
    void append(std::string statement, std::size_t reportRow);
    bool isEmpty() const { return entries_.empty() && unsent_ == 0; }
    std::size_t size() const { return entries_.size() + unsent_; }

private:
    friend class DeliverySender;
    struct Entry {
        std::string statement;
        std::size_t reportRow = 0;
        int refusals = 0;  // submissions of its own the server refused
    };
    std::vector<Entry> entries_;
    // Statements that can no longer go out (the link broke): counted, not kept, so a
    // long send after a broken link does not hold every statement in memory.
    std::size_t unsent_ = 0;
};

class DeliverySender {
public:
    DeliverySender(gateway::StorePort& store, gateway::LogSink& log, DeliveryReport& report);

    // A submission in the course of a send: a failure is logged as "Erro na gravacao do
    // registro" and the send goes on. A statement refused on its own stays for the next
    // submission; refused a second time it is dropped as nao_gravado.
    void submit(DeliveryBatch& batch);
    // The last submission of a send (or of a schedule row): a refused statement gets its
    // one retry at once. Unless every statement was stored, the error escapes: the
    // server's message, or the link's when it broke.
    void submitFinal(DeliveryBatch& batch);

    // After a broken link no round trip is tried any more.
    bool linkLost() const { return static_cast<bool>(linkError_); }

private:
    struct Outcome {
        bool submissionFailed = false;  // the first round trip did not store the batch
        bool allStored = true;          // yet every statement ended up stored
    };
    Outcome deliver(DeliveryBatch& batch, bool final);
    // One round trip, all or nothing: its error, or nullptr when everything was stored.
    std::exception_ptr sendInOneTransaction(std::string_view statements);
    // True when every statement was stored after all.
    bool findRefused(DeliveryBatch& batch, bool final);
    // The report rows of a submission that no later one can change.
    void settle(const DeliveryBatch& batch, std::size_t end);
    void dropUnsendable(DeliveryBatch& batch);

    gateway::StorePort& store_;
    gateway::LogSink& log_;
    DeliveryReport& report_;
    std::exception_ptr linkError_;
    std::exception_ptr batchError_;  // the refusal of the last failed submission
};

}  // namespace dispatch
