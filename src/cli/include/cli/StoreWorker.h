#pragma once
// The command line's message store on a thread of its own: every call goes to one
// worker thread, which alone touches the connection, and the caller waits for it,
// except for a submission started as a round trip, which the send reads and
// composes past until it takes the outcome. One call at a time, in the send's order.
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "dispatch/RoundTripRunner.h"
#include "gateway/StorePort.h"

namespace cli {

class StoreWorker : public gateway::StorePort, public dispatch::RoundTripRunner {
public:
    // The store is ended on the worker, where it was used.
    explicit StoreWorker(std::unique_ptr<gateway::StorePort> store);
    ~StoreWorker() override;
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    bool ConnectMessageStore(gateway::LogSink& log) override;
    void DisconnectMessageStore() override;
    gateway::QueryResult open(const std::string& sqlCp1252) override;
    void execute(const std::string& sqlCp1252) override;
    void close() override;
    std::optional<std::filesystem::path> settingsFile() const override;

    // dispatch::RoundTripRunner: no other call may come between start and finish.
    void start(std::string statements) override;
    bool ready() override;
    gateway::RoundTrip finish() override;

private:
    // Hands `job` to the worker; wait() blocks until it is done and rethrows its failure.
    void post(std::function<void()> job);
    void wait();
    void call(std::function<void()> work);
    void work();

    std::unique_ptr<gateway::StorePort> store_;
    bool busy_ = false;  // a call or a submission is with the worker (caller's thread only)
    std::string statements_;
    gateway::RoundTrip trip_;  // written by the worker, read once it is done

    std::mutex mutex_;
    std::condition_variable wake_;  // the worker waits for a job
    std::condition_variable done_;  // the caller waits for its end
    std::function<void()> job_;
    bool finished_ = true;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread worker_;  // last: started once everything it reads is in place
};

}  // namespace cli
