#pragma once
// For the benchmarks: how long the window's thread goes without serving an event.
// A ticking thread posts one event at a time to the window's thread and notes how
// late it is served; at exit the longest gaps go to the file that
// REMESSA_EVENT_GAP_FILE names. Without that variable nothing is made or run.
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace app {

class EventGapProbe : public QObject {
public:
    // nullptr unless the environment asks for one.
    static std::unique_ptr<EventGapProbe> fromEnvironment();

    explicit EventGapProbe(std::filesystem::path file);
    ~EventGapProbe() override;
    EventGapProbe(const EventGapProbe&) = delete;
    EventGapProbe& operator=(const EventGapProbe&) = delete;

protected:
    bool event(QEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Gap {
        std::chrono::system_clock::time_point from;
        Clock::duration length;
    };
    void tick();
    void write() const;

    std::filesystem::path file_;
    // The posted event's time since the epoch of Clock; 0 when none is out.
    std::atomic<Clock::rep> postedAt_{0};
    std::chrono::system_clock::time_point postedWall_;  // written before postedAt_, read after it
    Clock::duration longest_{};
    std::vector<Gap> gaps_;  // window's thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread ticker_;  // last: started once everything it reads is in place
};

}  // namespace app
