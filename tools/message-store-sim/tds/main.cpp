// message-store-sim: the simulated message store as a process.
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "ControlEscapes.h"
#include "sim/MessageStoreServer.h"

namespace {

// A value of a --dump line: tab, CR, LF and backslash as \t, \r, \n and \\, other control
// characters and the line separators escaped as well, so that a terminal shows them inert.
std::string field(std::string_view value) {
    return sim::tds::escapeControls(value, true);
}

// The API users' passwords are in this process's memory: no core file, no debugger attaching.
void keepMemoryPrivate() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Soft and hard limit are both zero, so an unprivileged process cannot raise the core size
    // again later.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

// A fixed threshold: glibc would raise it to the size of each large block freed, and a batch's
// buffers of tens of megabytes would then stay in the heap, resident, after their batch.
void returnLargeBlocks() {
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

// Prints one line of 15 tab-separated columns per call. Texts pass through field, so a tab or line
// feed inside a message cannot shift the columns or split the line.
void dumpCalls(const sim::Store& store) {
    for (const sim::NewDocCall& c : store.calls()) {
        std::cout << c.sequence << '\t' << c.session << '\t' << c.batch << '\t' << c.customerCode << '\t' << c.userCode
                  << '\t' << field(c.sendAt) << '\t' << field(c.arg4) << '\t' << field(c.arg5) << '\t'
                  << field(c.message) << '\t' << field(c.phone) << '\t' << field(c.arg8) << '\t' << c.arg9 << '\t'
                  << field(c.arg10) << '\t' << field(c.arg11) << '\t' << field(c.arg12) << '\n';
    }
    std::cout.flush();
}

// --lock-table: holds the table from the start until the time is up or the server stops.
class TableHolder {
public:
    // The lock is taken here on the caller's thread, so the table is already held when the
    // constructor returns. The thread starts in the body, once all the members it uses exist.
    TableHolder(sim::Engine& engine, std::int64_t seconds) : lock_(engine.lockNewDocTable()) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock guard(mutex_);
            // The wait is false only when the time ran out with stopping_ still unset, so the
            // notice is not printed on an ordinary stop. The predicate is also tested before
            // sleeping, which covers a stop that came first.
            if (!changed_.wait_for(guard, std::chrono::seconds(seconds), [this] { return stopping_; }))
                std::cerr << "message-store-sim: table lock released after " << seconds << " s" << std::endl;
            lock_.reset();
        });
    }
    ~TableHolder() {
        {
            // The flag changes under the mutex so that the thread cannot miss the wake-up between
            // testing it and going to sleep.
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        // The thread uses this object's members, so it must have ended before they are destroyed.
        thread_.join();
    }
    TableHolder(const TableHolder&) = delete;
    TableHolder& operator=(const TableHolder&) = delete;

private:
    std::unique_ptr<sim::TableLock> lock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread thread_;
};

// Arms the faults asked for on the command line; a count of zero leaves its fault off. It runs
// before the server starts, so the first call can already meet them.
void applyFaults(const sim::tds::CommandLine& cl, sim::MessageStoreServer& server) {
    sim::Faults& faults = server.faults();
    for (const std::string& phone : cl.failPhones) faults.failPhone(phone);
    if (cl.failCall > 0) faults.failCall(cl.failCall, sim::Faults::refusedByServer(), sim::CallErrorKind::Raiserror);
    if (cl.dropBeforeReply > 0) faults.dropBeforeReply(cl.dropBeforeReply);
    if (cl.dropAfterCommit > 0) faults.dropAfterBatch(cl.dropAfterCommit);
    if (cl.exitAfterCalls > 0) {
        faults.exitAfterCalls(cl.exitAfterCalls, [] {
            static const char kLine[] = "message-store-sim: exiting after the last call, by fault injection\n";
            // A plain write needs no stream buffer, which _Exit would not flush. The size is less
            // one to leave out the terminating zero.
            [[maybe_unused]] auto ignored = ::write(2, kLine, sizeof kLine - 1);
            // Ends the process without unwinding or running destructors, as a sudden death would.
            std::_Exit(sim::tds::kFaultExitStatus);
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    keepMemoryPrivate();
    returnLargeBlocks();
    sim::tds::CommandLine cl;
    try {
        cl = sim::tds::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const sim::tds::UsageError& e) {
        std::cerr << "message-store-sim: " << e.what() << "\n" << sim::tds::usageText();
        return 2;
    }
    if (cl.help) {
        std::cout << sim::tds::usageText();
        return 0;
    }
    try {
        if (cl.dump) {
            sim::Store store(cl.config.storePath);
            dumpCalls(store);
            return 0;
        }
        // Signals are taken by sigwait below; blocked before any thread starts so all inherit it.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        sim::MessageStoreServer server(cl.config, sim::ServerOptions{!cl.quiet, cl.limits});
        for (const sim::ApiUser& user : cl.apiUsers) server.store().putApiUser(user);
        applyFaults(cl, server);
        std::unique_ptr<TableHolder> tableHolder;
        if (cl.lockTableSeconds > 0) tableHolder = std::make_unique<TableHolder>(server.engine(), cl.lockTableSeconds);
        std::uint16_t port = server.start(cl.host, cl.port);
        std::cout << "message-store-sim listening on " << cl.host << ":" << port << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::cerr << "message-store-sim: stopping on signal " << signal << std::endl;
        tableHolder.reset();
        server.stop();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "message-store-sim: " << e.what() << std::endl;
        return 1;
    }
}
