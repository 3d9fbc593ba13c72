#include "app/EventGapProbe.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <fstream>
#include <iomanip>

namespace app {
namespace {

// The probe's resolution: a gap is seen at most this much short.
constexpr auto kTick = std::chrono::milliseconds(2);
// Gaps at least this long are listed with their time, so a benchmark can keep those of a send.
constexpr auto kListed = std::chrono::milliseconds(5);
const QEvent::Type kProbeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

std::unique_ptr<EventGapProbe> EventGapProbe::fromEnvironment() {
    const char* file = std::getenv("REMESSA_EVENT_GAP_FILE");
    if (file == nullptr || *file == '\0') return nullptr;
    return std::make_unique<EventGapProbe>(file);
}

EventGapProbe::EventGapProbe(std::filesystem::path file) : file_(std::move(file)), ticker_([this] { tick(); }) {}

EventGapProbe::~EventGapProbe() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    ticker_.join();
    write();
}

void EventGapProbe::tick() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kTick, [this] { return stopping_; })) {
        // One event out at a time: a stalled thread is not flooded, and its gap is the event's lateness.
        if (postedAt_.load(std::memory_order_acquire) != 0) continue;
        postedWall_ = std::chrono::system_clock::now();
        postedAt_.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
        QCoreApplication::postEvent(this, new QEvent(kProbeEvent));
    }
}

bool EventGapProbe::event(QEvent* event) {
    if (event->type() != kProbeEvent) return QObject::event(event);
    const Clock::duration late =
        Clock::now().time_since_epoch() - Clock::duration(postedAt_.load(std::memory_order_acquire));
    const auto from = postedWall_;
    postedAt_.store(0, std::memory_order_release);
    if (late > longest_) longest_ = late;
    if (late >= kListed) gaps_.push_back(Gap{from, late});
    return true;
}

void EventGapProbe::write() const {
    using std::chrono::duration;
    std::ofstream out(file_, std::ios::trunc);
    out << std::fixed << std::setprecision(3);
    out << "longest_ms " << duration<double, std::milli>(longest_).count() << "\n";
    for (const Gap& gap : gaps_)
        out << duration<double>(gap.from.time_since_epoch()).count() << " "
            << duration<double, std::milli>(gap.length).count() << "\n";
}

}  // namespace app
