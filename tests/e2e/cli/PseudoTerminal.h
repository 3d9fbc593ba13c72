#pragma once
// remessa-cli run with a pseudo-terminal as its controlling terminal and its three
// streams, as an operator's terminal window runs it.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace cli_e2e {

class PseudoTerminal {
public:
    PseudoTerminal(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
        std::vector<char*> argv{const_cast<char*>(REMESSA_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~PseudoTerminal() {
        if (pid_ > 0 && exit_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Reads until `text` has been shown (true) or 20 s passed.
    bool waitFor(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until || !readSome(100)) return false;
        }
        return true;
    }
    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

    // Everything the program shows until it ends, and its exit status (128: no exit).
    int finish() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readSome(100) && std::chrono::steady_clock::now() < until) {
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return exit_;
    }
    const std::string& shown() const { return shown_; }

private:
    // False once the program closed its side.
    bool readSome(int timeoutMs) {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0) {
            // Still running? Asked without reaping it, so finish() gets its real status.
            siginfo_t info{};
            ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
            return info.si_pid == 0;
        }
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        shown_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int exit_ = -1;
    std::string shown_;
};

}  // namespace cli_e2e
