#include "app/StoreThread.h"

#include <QEventLoop>
#include <QMetaObject>

#include <stdexcept>
#include <utility>
#include <vector>

namespace app {
namespace {

// The connection's lines, held on the worker until the window's thread writes them.
class HeldLog : public gateway::LogSink {
public:
    void logLine(common::Cp1252View message) override { lines_.emplace_back(message); }
    void writeTo(gateway::LogSink& log) const {
        for (const common::Cp1252Text& line : lines_) log.logLine(line);
    }

private:
    std::vector<common::Cp1252Text> lines_;
};

}  // namespace

StoreThread::StoreThread(gateway::StorePort& store) : store_(store), worker_([this] { work(); }) {}

StoreThread::StoreThread(std::unique_ptr<gateway::StorePort> store)
    : owned_(std::move(store)), store_(*owned_), worker_([this] { work(); }) {}

StoreThread::~StoreThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void StoreThread::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return job_ != nullptr || stopping_; });
        if (job_ == nullptr) break;
        const std::function<void()>* job = std::exchange(job_, nullptr);
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        finished_ = true;
        if (done_) done_();
    }
    lock.unlock();
    // A store of its own ends where it was used: its session closes on this thread.
    owned_.reset();
}

void StoreThread::post(const std::function<void()>& job) {
    {
        const std::lock_guard lock(mutex_);
        job_ = &job;
        finished_ = false;
    }
    wake_.notify_one();
}

void StoreThread::wait() {
    QEventLoop loop;
    {
        const std::lock_guard lock(mutex_);
        // Posted, not called: the worker must not touch the loop itself.
        if (!finished_) done_ = [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); };
    }
    std::exception_ptr failure;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (finished_) {
                // Under the lock the worker has posted its last word, so the loop may go.
                done_ = nullptr;
                failure = std::exchange(failure_, nullptr);
                break;
            }
        }
        // Left early when something ends every loop of the thread; the call still waits.
        loop.exec();
    }
    busy_ = false;
    if (failure) std::rethrow_exception(failure);
}

void StoreThread::call(const std::function<void()>& work) {
    // The window starts one send at a time; a second caller here would be a fault.
    if (busy_) throw std::logic_error("Banco em uso por outra operacao");
    busy_ = true;
    // A close asked for before goes first, in the same trip to the worker.
    const std::function<void()> job = [this, &work] {
        if (std::exchange(closePending_, false)) store_.close();
        work();
    };
    post(job);
    wait();
}

void StoreThread::start(std::string statements) {
    if (busy_) throw std::logic_error("Banco em uso por outra operacao");
    busy_ = true;
    statements_ = std::move(statements);
    submission_ = [this] {
        if (std::exchange(closePending_, false)) store_.close();
        trip_ = gateway::submitInOneTransaction(store_, statements_);
    };
    post(submission_);
}

bool StoreThread::ready() {
    const std::lock_guard lock(mutex_);
    return finished_;
}

gateway::RoundTrip StoreThread::finish() {
    wait();
    return std::move(trip_);
}

bool StoreThread::ConnectMessageStore(gateway::LogSink& log) {
    HeldLog held;
    bool connected = false;
    try {
        call([&] { connected = store_.ConnectMessageStore(held); });
    } catch (...) {
        held.writeTo(log);
        throw;
    }
    held.writeTo(log);
    return connected;
}

void StoreThread::DisconnectMessageStore() {
    call([this] { store_.DisconnectMessageStore(); });
}

gateway::QueryResult StoreThread::open(const std::string& sqlCp1252) {
    std::optional<gateway::QueryResult> result;
    call([&] { result.emplace(store_.open(sqlCp1252)); });
    return std::move(*result);
}

void StoreThread::execute(const std::string& sqlCp1252) {
    call([&] { store_.execute(sqlCp1252); });
}

void StoreThread::close() {
    // Discarding a result cannot fail and nothing waits on it: it waits for the next call,
    // so a submission (close, execute, close) costs one trip to the worker, not three.
    closePending_ = true;
}

std::optional<std::filesystem::path> StoreThread::settingsFile() const {
    // Fixed when the store was made: read here, with no round trip.
    return store_.settingsFile();
}

}  // namespace app
