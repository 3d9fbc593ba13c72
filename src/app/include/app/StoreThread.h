#pragma once
// The window's message store on a thread of its own: every call goes to one worker
// thread, which alone touches the connection, and the window's thread waits for it
// in a local event loop, so the window repaints and serves its controls during a
// round trip. One call at a time, in the order the send makes them.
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

namespace app {

class StoreThread : public gateway::StorePort, public dispatch::RoundTripRunner {
public:
    // The store stays the caller's; it must outlive this.
    explicit StoreThread(gateway::StorePort& store);
    // This one owns its store and ends it on the worker, where it was used.
    explicit StoreThread(std::unique_ptr<gateway::StorePort> store);
    ~StoreThread() override;
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    // The connection's log lines are written here, on the window's thread, once it is open.
    bool ConnectMessageStore(gateway::LogSink& log) override;
    void DisconnectMessageStore() override;
    gateway::QueryResult open(const std::string& sqlCp1252) override;
    void execute(const std::string& sqlCp1252) override;
    void close() override;
    std::optional<std::filesystem::path> settingsFile() const override;

    // dispatch::RoundTripRunner: a submission that the window does not wait for until
    // finish, which waits as every call here does. No other call may come between.
    void start(std::string statements) override;
    bool ready() override;
    gateway::RoundTrip finish() override;

private:
    // Hands `job` to the worker; wait() then serves the window's events until it is done.
    void post(const std::function<void()>& job);
    void wait();
    // Runs `work` on the worker and waits, serving the window's events; its exception
    // comes back here.
    void call(const std::function<void()>& work);
    void work();

    std::unique_ptr<gateway::StorePort> owned_;
    gateway::StorePort& store_;
    bool closePending_ = false;  // set on the window's thread, run on the worker inside a call
    bool busy_ = false;          // a call or a submission is with the worker (window's thread only)
    std::function<void()> submission_;
    std::string statements_;
    gateway::RoundTrip trip_;  // written by the worker, read once it is done

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;  // the call waiting for the worker
    std::function<void()> done_;                  // tells the waiting loop, under mutex_
    bool finished_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread worker_;  // last: started once everything it reads is in place
};

}  // namespace app
