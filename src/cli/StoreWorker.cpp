#include "cli/StoreWorker.h"

#include <stdexcept>
#include <utility>

#include "gateway/Submission.h"

namespace cli {

StoreWorker::StoreWorker(std::unique_ptr<gateway::StorePort> store)
    : store_(std::move(store)), worker_([this] { work(); }) {}

StoreWorker::~StoreWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void StoreWorker::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return job_ || stopping_; });
        if (!job_) break;
        const std::function<void()> job = std::exchange(job_, nullptr);
        lock.unlock();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        finished_ = true;
        done_.notify_one();
    }
    lock.unlock();
    // Its session closes on the thread that used it.
    store_.reset();
}

void StoreWorker::post(std::function<void()> job) {
    // The send makes one call at a time; a second one here would be a fault.
    if (busy_) throw std::logic_error("Banco em uso por outra operacao");
    busy_ = true;
    {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
        finished_ = false;
    }
    wake_.notify_one();
}

void StoreWorker::wait() {
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_; });
        failure = std::exchange(failure_, nullptr);
    }
    busy_ = false;
    if (failure) std::rethrow_exception(failure);
}

void StoreWorker::call(std::function<void()> work) {
    post(std::move(work));
    wait();
}

void StoreWorker::start(std::string statements) {
    statements_ = std::move(statements);
    post([this] { trip_ = gateway::submitInOneTransaction(*store_, statements_); });
}

bool StoreWorker::ready() {
    const std::lock_guard lock(mutex_);
    return finished_;
}

gateway::RoundTrip StoreWorker::finish() {
    wait();
    return std::move(trip_);
}

bool StoreWorker::ConnectMessageStore(gateway::LogSink& log) {
    // Its lines go to the log while the caller waits: nothing else writes to it meanwhile.
    bool connected = false;
    call([&] { connected = store_->ConnectMessageStore(log); });
    return connected;
}

void StoreWorker::DisconnectMessageStore() {
    call([this] { store_->DisconnectMessageStore(); });
}

gateway::QueryResult StoreWorker::open(const std::string& sqlCp1252) {
    std::optional<gateway::QueryResult> result;
    call([&] { result.emplace(store_->open(sqlCp1252)); });
    return std::move(*result);
}

void StoreWorker::execute(const std::string& sqlCp1252) {
    call([&] { store_->execute(sqlCp1252); });
}

void StoreWorker::close() {
    call([this] { store_->close(); });
}

std::optional<std::filesystem::path> StoreWorker::settingsFile() const {
    // Fixed when the store was made: read here, with no trip to the worker.
    return store_->settingsFile();
}

}  // namespace cli
