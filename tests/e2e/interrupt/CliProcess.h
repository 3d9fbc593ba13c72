#pragma once
// remessa-cli started as a real process, its log read line by line as it comes,
// so a test can stop it at a chosen moment with a chosen signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace interrupt_test {

struct Exit {
    int code = -1;   // when it exited
    int signal = 0;  // when a signal ended it
};

class CliProcess {
public:
    // env: NAME=value pairs on top of a bare environment; fileSizeLimit > 0 starts it as a shell's
    // `ulimit -f` would (in KiB), with SIGXFSZ at its default, so a write past it kills a process
    // that does not guard against it.
    // input >= 0: its standard input (a pipe's reading end the test writes to), else /dev/null.
    CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::filesystem::path& errFile, long fileSizeLimit = 0, int input = -1) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
        std::vector<std::string> command{REMESSA_CLI};
        if (fileSizeLimit > 0)
            command = {"/bin/bash", "-c", "ulimit -f \"$1\" && shift && exec \"$0\" \"$@\"", REMESSA_CLI,
                       std::to_string(fileSizeLimit)};
        command.insert(command.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            const int none = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
            ::dup2(none, STDIN_FILENO);
            ::setsid();                  // no terminal to prompt on
            ::signal(SIGXFSZ, SIG_DFL);  // whatever the test runner left it at
            std::vector<char*> argv;
            for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            ::execve(argv.front(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = ::fdopen(out[0], "r");
    }
    ~CliProcess() {
        if (pid_ > 0 && !exit_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        closeOutput();
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads its standard output until a line holds `text`; false at its end.
    bool readUntil(const std::string& text) {
        char* line = nullptr;
        std::size_t size = 0;
        bool found = false;
        while (!found && out_ != nullptr && ::getline(&line, &size, out_) >= 0)
            found = std::string(line).find(text) != std::string::npos;
        std::free(line);
        return found;
    }
    // As a reader that goes away: `| head`, or quitting `less`.
    void closeOutput() {
        if (out_ != nullptr) std::fclose(out_);
        out_ = nullptr;
    }
    void drainOutput() {
        char buffer[4096];
        while (out_ != nullptr && std::fread(buffer, 1, sizeof buffer, out_) > 0) {
        }
    }
    void signal(int number) { ::kill(pid_, number); }
    Exit wait() {
        if (exit_) return *exit_;
        drainOutput();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        Exit exit;
        if (WIFEXITED(status)) exit.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
        exit_ = exit;
        return exit;
    }

private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
    std::optional<Exit> exit_;
};

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace interrupt_test
