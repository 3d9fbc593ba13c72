// Whole-file work on a thread of its own: the window's thread serves its events until
// the work ends, and the work's failure comes back to the caller.
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/ServingEvents.h"

class ServingEventsTest : public QObject {
    Q_OBJECT

private slots:
    // The work ends only once the window's thread has served a timer posted after it began.
    void theWindowsEventsAreServedWhileTheWorkRuns() {
        std::atomic<bool> served = false;
        bool sawIt = false;
        QTimer::singleShot(0, this, [&] { served = true; });
        app::runServingEvents([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!served && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawIt = served;
        });
        QVERIFY(sawIt);
    }

    void theWorksFailureComesBack() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 app::runServingEvents([] { throw std::runtime_error("disco cheio"); }));
    }
};

QTEST_MAIN(ServingEventsTest)
#include "ServingEventsTest.moc"
