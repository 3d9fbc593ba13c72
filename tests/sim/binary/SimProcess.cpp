/*
 * Runs the simulator executable as a child process, by fork and execv, for the tests to examine.
 * runSimulator() takes a run that ends by itself and collects both output streams and the exit
 * code, which dumpStore() builds on to split a listing into fields. SimProcess keeps a server
 * running instead: its constructor learns the port from the child's first line, and stderr goes to
 * a log file. The child's end is recorded in exitCode_, which keeps later calls from signalling or
 * waiting for a process that is already reaped.
 */
#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace simtest {
namespace {

// The pointers lead into the strings of args, which must stay alive and unchanged until execv has
// run. The null pointer at the end is how execv finds the end of the list.
std::vector<char*> argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// End of file comes only once every write end of the pipe is closed, so the caller must close its
// own copy first or this waits for ever.
std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    return out;
}

int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

RunResult runSimulator(const std::vector<std::string>& options) {
    std::vector<std::string> args{SIMULATOR_PATH};
    args.insert(args.end(), options.begin(), options.end());
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        // If execv fails, the child must leave by _exit, or it would go on as a second copy of the
        // test program. The caller then sees exit code 127.
        auto v = argv(args);
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    RunResult r;
    // stderr is small; reading stdout first cannot dead-lock on it.
    r.out = readAll(out[0]);
    r.err = readAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = exitCodeOf(status);
    return r;
}

std::vector<std::vector<std::string>> dumpStore(const std::filesystem::path& store) {
    const auto r = runSimulator({"--dump", "--store", store.string()});
    if (r.exitCode != 0) throw std::runtime_error("--dump failed: " + r.err);
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // An empty field is kept: "a\t\tb" gives "a", "" and "b". At the last field tab is npos,
        // and substr cuts the oversized length at the end of the line.
        for (;;) {
            const auto tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

SimProcess::SimProcess(std::vector<std::string> options, const std::filesystem::path& logFile, int maxFiles,
                       std::size_t maxAddressSpace) {
    std::vector<std::string> args{SIMULATOR_PATH, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    // Each start empties the log. O_CLOEXEC closes only this descriptor at execv; the copy dup2
    // makes on descriptor 2 stays open.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Limits are set between fork and execv, so they bind the simulator and not the test
        // program.
        if (maxFiles > 0) {
            const rlimit files{static_cast<rlim_t>(maxFiles), static_cast<rlim_t>(maxFiles)};
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        if (maxAddressSpace > 0) {
            ::setenv("MALLOC_ARENA_MAX", "1", 1);
            // 8 << 20 is 8,388,608 bytes. glibc takes its default thread stack size from this
            // limit, so a thread costs the same address space on every machine.
            const rlimit stack{8u << 20, 8u << 20};
            ::setrlimit(RLIMIT_STACK, &stack);
            const rlimit space{static_cast<rlim_t>(maxAddressSpace), static_cast<rlim_t>(maxAddressSpace)};
            ::setrlimit(RLIMIT_AS, &space);
        }
        ::dup2(out[1], 1);
        ::dup2(log, 2);
        ::close(out[0]);
        auto v = argv(args);
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(log);
    // The first line names the port; wait for it at most 10 s.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // poll wakes every 100 ms to let the deadline be checked. A child that dies early closes the
    // pipe, and read then returns 0 and ends the loop.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(out[0], &c, 1) != 1) break;
        line += c;
    }
    ::close(out[0]);
    std::smatch m;
    // The pattern includes the newline, so a line cut short by the deadline cannot pass with only
    // some digits of its port.
    if (!std::regex_search(line, m, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\n"))) {
        // A constructor that throws gets no destructor call, so the child has to be stopped here.
        stop();
        throw std::runtime_error("the simulator did not start: '" + line + "'");
    }
    port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
}

SimProcess::~SimProcess() {
    stop();
}

std::optional<int> SimProcess::waitForExit(int timeoutMs) {
    if (exitCode_ || pid_ <= 0) return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = exitCodeOf(status);
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int SimProcess::stop() {
    if (pid_ <= 0 || exitCode_) return exitCode_.value_or(-1);
    ::kill(pid_, SIGTERM);
    if (!waitForExit(10000)) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exitCode_ = -1;
    }
    return *exitCode_;
}

}  // namespace simtest
