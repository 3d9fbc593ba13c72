// The tool's process keeps no core file and lets no debugger attach.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "common/ProcessHardening.h"

namespace {

// In a child, so the test process itself stays dumpable for the tests after it.
TEST(ProcessHardening, SwitchesCoreDumpsAndAttachOff) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit before{};
        ::getrlimit(RLIMIT_CORE, &before);
        const bool ok = common::hardenProcess();
        rlimit after{};
        ::getrlimit(RLIMIT_CORE, &after);
        const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        ::_exit(ok && dumpable == 0 && after.rlim_cur == 0 && after.rlim_max == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

std::string coreLimitLine(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.starts_with("Max core file size")) return line;
    return {};
}

// Starts `binary` with a core limit it must lower, and reads its limit while it waits.
void expectStartsWithoutCoreFiles(const std::vector<std::string>& argv) {
    // The program must lower a limit it inherits, so hand it one that allows cores.
    rlimit inherited{};
    ::getrlimit(RLIMIT_CORE, &inherited);
    if (inherited.rlim_max == 0) GTEST_SKIP() << "core files are already off for this user";
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit allowCores{inherited.rlim_max, inherited.rlim_max};
        ::setrlimit(RLIMIT_CORE, &allowCores);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    std::string soft, hard, line;
    // Both limits: under AddressSanitizer the soft one is 0 from the start, before the program
    // itself gets to lower the hard one.
    for (int i = 0; i < 400 && (soft != "0" || hard != "0"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        line = coreLimitLine(child);
        std::istringstream fields(line.substr(std::min(line.size(), std::string("Max core file size").size())));
        fields >> soft >> hard;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(soft, "0") << argv[0] << ": " << line;
    EXPECT_EQ(hard, "0") << argv[0] << ": " << line;
}

// The real program does it at start, before any password is typed.
TEST(ProcessHardening, TheProgramStartsWithoutCoreFiles) {
    expectStartsWithoutCoreFiles({REMESSA_BINARY});
}

// The command line too; it waits at opening its log, a pipe nobody reads.
TEST(ProcessHardening, TheCommandLineStartsWithoutCoreFiles) {
    testing_support::TempFolder folder;
    const std::string fifo = (folder.path() / "log").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    expectStartsWithoutCoreFiles(
        {REMESSA_CLI_BINARY, "enviar", (folder.path() / "a.txt").string(), "--login", "x", "--log", fifo});
}

}  // namespace
