#pragma once
// A message-store-sim process on 127.0.0.1, started with the given options.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

struct RunResult {
    int exitCode = -1;  // -1: killed by a signal
    std::string out;
    std::string err;
};

// Runs the simulator to its end (for --help, --dump and refused options).
RunResult runSimulator(const std::vector<std::string>& args);

// The cliente_NewDoc calls --dump lists for a store: one row of 15 fields per call.
std::vector<std::vector<std::string>> dumpStore(const std::filesystem::path& store);

class SimProcess {
public:
    // Starts the simulator listening on port 0 and reads the port from its first line.
    // maxFiles > 0: the process may hold at most that many descriptors. maxAddressSpace > 0:
    // at most that many bytes of address space, with one malloc arena so that threads cost
    // their stacks only.
    SimProcess(std::vector<std::string> args, const std::filesystem::path& logFile, int maxFiles = 0,
               std::size_t maxAddressSpace = 0);
    ~SimProcess();  // stops it if it still runs
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    std::uint16_t port() const { return port_; }
    // SIGTERM, then the exit code; also when it ended on its own.
    int stop();
    // Waits for it to end by itself; nothing if it still runs after the time.
    std::optional<int> waitForExit(int timeoutMs);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::optional<int> exitCode_;
};

}  // namespace simtest
