#pragma once
// The options of the message-store-sim executable.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/Config.h"
#include "sim/ServerLimits.h"
#include "sim/Store.h"

namespace sim::tds {

struct CommandLine {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    Config config;
    std::vector<ApiUser> apiUsers;
    bool dump = false;
    bool help = false;
    bool quiet = false;
    ServerLimits limits;
    // Faults to rehearse against the real process.
    std::vector<std::string> failPhones;
    std::int64_t failCall = 0;  // 0: none, for each count here
    std::int64_t dropBeforeReply = 0;
    std::int64_t dropAfterCommit = 0;
    std::int64_t lockTableSeconds = 0;
    std::int64_t exitAfterCalls = 0;
};

// The exit status of --exit-after-calls.
constexpr int kFaultExitStatus = 3;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a one-line reason.
CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace sim::tds
