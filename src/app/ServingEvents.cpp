#include "app/ServingEvents.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <mutex>
#include <thread>

namespace app {

void runServingEvents(const std::function<void()>& work) {
    QEventLoop loop;
    std::mutex mutex;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        // Posted, not called: the loop belongs to the window's thread.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    for (;;) {
        {
            const std::lock_guard lock(mutex);
            if (done) break;
        }
        // Left early when something ends every loop of the thread; the work still ends first.
        loop.exec();
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace app
