/*
 * Holds the failures to be injected and tells callers when one is due. Setters arm a fault, and
 * the on... methods count events and answer whether the armed one has been reached. Faults counted
 * by number fire once and disarm themselves, while those for phones, delays, refusals and stalls
 * last until changed or cleared. One mutex guards all of it, so faults can be set while other
 * threads report events.
 */
#include "sim/Faults.h"

namespace sim {
namespace {

// Advances a counter that was reset when its fault was set; true exactly once, at the nth event.
bool hits(std::int64_t& count, std::int64_t& at) {
    // Zero or less means disarmed, and events are then not even counted. With at = 2 the first
    // event makes the count 1 and returns false, the second returns true and sets at back to 0.
    if (at <= 0) return false;
    if (++count != at) return false;
    at = 0;
    return true;
}

}  // namespace

ServerMessage Faults::refusedByServer() {
    ServerMessage m;
    m.number = 50000;
    m.severity = 16;
    m.state = 1;
    m.text = "Recusado pelo servidor";
    return m;
}

void Faults::failCall(std::int64_t nth, ServerMessage error, CallErrorKind kind) {
    std::lock_guard lock(mutex_);
    // Counting starts afresh, so nth is relative to this moment: 1 hits the next call, however
    // many came before.
    callCount_ = 0;
    failAtCall_ = nth;
    callError_ = CallFault{std::move(error), kind};
}

void Faults::failPhone(const std::string& phone) {
    failPhone(phone, CallFault{refusedByServer(), CallErrorKind::Raiserror});
}

void Faults::failPhone(const std::string& phone, CallFault fault) {
    std::lock_guard lock(mutex_);
    // A phone has one fault at a time; setting another replaces it.
    failPhones_.insert_or_assign(phone, std::move(fault));
}

void Faults::dropAtStatement(std::int64_t nth) {
    std::lock_guard lock(mutex_);
    statementCount_ = 0;
    dropAtStatement_ = nth;
}

void Faults::exitAfterCalls(std::int64_t nth, std::function<void()> exit) {
    std::lock_guard lock(mutex_);
    doneCallCount_ = 0;
    exitAfterCall_ = nth;
    exit_ = std::move(exit);
}

void Faults::dropAfterBatch(std::int64_t nthBatch) {
    std::lock_guard lock(mutex_);
    batchCount_ = 0;
    dropAfterBatch_ = nthBatch;
}

void Faults::dropBeforeReply(std::int64_t nthRequest) {
    std::lock_guard lock(mutex_);
    requestCount_ = 0;
    dropAtRequest_ = nthRequest;
}

void Faults::delayReplies(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void Faults::refuseConnections(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
}

void Faults::stallLogins(bool stall) {
    std::lock_guard lock(mutex_);
    stall_ = stall;
}

void Faults::clear() {
    std::lock_guard lock(mutex_);
    // A zero target is what disarms a counted fault, since hits() ignores it.
    callCount_ = failAtCall_ = 0;
    callError_.reset();
    failPhones_.clear();
    statementCount_ = dropAtStatement_ = 0;
    requestCount_ = dropAtRequest_ = 0;
    batchCount_ = dropAfterBatch_ = 0;
    doneCallCount_ = exitAfterCall_ = 0;
    exit_ = nullptr;
    delay_ = std::chrono::milliseconds{0};
    refuse_ = stall_ = false;
}

std::optional<CallFault> Faults::onNewDocCall() {
    std::lock_guard lock(mutex_);
    if (!hits(callCount_, failAtCall_)) return std::nullopt;
    auto error = std::move(callError_);
    // Moving from an optional leaves it engaged with a moved-from value, so it is emptied
    // explicitly.
    callError_.reset();
    return error;
}

std::optional<CallFault> Faults::onNewDocPhone(const std::string& phone) const {
    std::lock_guard lock(mutex_);
    const auto found = failPhones_.find(phone);
    if (found == failPhones_.end()) return std::nullopt;
    // Returned as a copy and left in the map, so the phone fails on repeated calls too.
    return found->second;
}

bool Faults::onStatement() {
    std::lock_guard lock(mutex_);
    return hits(statementCount_, dropAtStatement_);
}

std::function<void()> Faults::onCallDone() {
    std::lock_guard lock(mutex_);
    if (!hits(doneCallCount_, exitAfterCall_)) return nullptr;
    // The function is handed back, not run here, so the caller can run it after the mutex is
    // released.
    return std::move(exit_);
}

bool Faults::onBatch() {
    std::lock_guard lock(mutex_);
    return hits(batchCount_, dropAfterBatch_);
}

bool Faults::onRequest() {
    std::lock_guard lock(mutex_);
    return hits(requestCount_, dropAtRequest_);
}

std::chrono::milliseconds Faults::replyDelay() const {
    std::lock_guard lock(mutex_);
    return delay_;
}

bool Faults::refusing() const {
    std::lock_guard lock(mutex_);
    return refuse_;
}

bool Faults::stalling() const {
    std::lock_guard lock(mutex_);
    return stall_;
}

}  // namespace sim
