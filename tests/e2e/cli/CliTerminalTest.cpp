// remessa-cli on a terminal of its own (a pseudo-terminal): the password typed at
// a prompt that does not echo it, and the questions answered as an operator would.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimulatedStore.h"
#include "TempFolder.h"

namespace {

using testing_support::SimulatedStore;

// The program with the pseudo-terminal as its controlling terminal and its three streams.
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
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
    ~TerminalRun() {
        if (pid_ > 0 && exit_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    // Reads until `text` has been shown (true) or 20 s passed.
    bool waitFor(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until || !readSome(100)) return false;
        }
        return true;
    }
    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

    // Reads until the program ends and returns its exit code (128 + the signal that
    // ended it); a program still running after 20 s is killed and fails the test.
    int finish() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (exit_ < 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                reap(0);
                ADD_FAILURE() << "remessa-cli still ran after 20 s; it showed: " << shown_;
                return -1;
            }
            // Once the terminal closed the program is ending: its status comes soon.
            if (!readSome(100) && !reap(WNOHANG)) ::usleep(10000);
        }
        while (readSome(0)) {
        }
        return exit_;
    }
    const std::string& shown() const { return shown_; }

private:
    // False once the program closed its side or ended; an ended program's status is kept.
    bool readSome(int timeoutMs) {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0) return exit_ < 0 && !reap(WNOHANG);
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        shown_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // True once the program's status is in exit_.
    bool reap(int options) {
        if (exit_ >= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, options) != pid_) return false;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int exit_ = -1;
    std::string shown_;
};

class CliTerminalTest : public ::testing::Test {
protected:
    SimulatedStore sim;
    testing_support::TempFolder folder;
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (folder.path() / "config").string(),
                                         "XDG_DATA_HOME=" + (folder.path() / "data").string(), "LANG=C.UTF-8",
                                         "PATH=/usr/bin:/bin"};

    void SetUp() override { sim.writeSettings(folder.path() / "config" / "remessa" / "remessa.conf"); }

    std::string file(const std::string& bytes) { return folder.write("remessa.txt", bytes).string(); }
};

TEST_F(CliTerminalTest, ThePasswordIsAskedForWithoutEcho) {
    TerminalRun run({"enviar", file("L\r\nOla $par1$\r\n11987654321;Ana\r\n"), "--login", SimulatedStore::kCelular},
                    environment);
    ASSERT_TRUE(run.waitFor("Senha do usu\xC3\xA1rio da API: ")) << run.shown();
    run.type(std::string(SimulatedStore::kSenhaApi) + "\n");
    EXPECT_EQ(run.finish(), 0) << run.shown();
    EXPECT_EQ(run.shown().find(SimulatedStore::kSenhaApi), std::string::npos) << "echoed: " << run.shown();
    EXPECT_NE(run.shown().find("Usuario identificado : "), std::string::npos) << run.shown();
    EXPECT_EQ(sim.server.store().calls().size(), 1u);
}

TEST_F(CliTerminalTest, TheUtf8QuestionIsAnsweredOnTheTerminal) {
    struct Case {
        const char* name;
        std::string keys;
        int exitCode;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {"Enter takes Sim", "\n", 0, {"Ol\xC3\xA1 Jo\xC3\xA3o"}},
        {"n sends the bytes", "n\n", 0, {"Ol\xC3\x83\xC2\xA1 Jo\xC3\x83\xC2\xA3o"}},
        {"c cancels", "c\n", 2, {}},
    };
    for (const Case& c : cases) {
        const std::size_t before = sim.server.store().calls().size();
        auto env = environment;
        env.push_back(std::string("REMESSA_SENHA=") + SimulatedStore::kSenhaApi);
        TerminalRun run({"enviar", file("L\r\nOl\xC3\xA1 $par1$\r\n11987654321;Jo\xC3\xA3o\r\n"), "--login",
                         SimulatedStore::kCelular},
                        env);
        ASSERT_TRUE(run.waitFor("Converter para Windows-1252 antes de enviar ? [S]im")) << c.name << run.shown();
        run.type(c.keys);
        EXPECT_EQ(run.finish(), c.exitCode) << c.name << run.shown();
        std::vector<std::string> stored;
        const auto calls = sim.server.store().calls();
        for (std::size_t i = before; i < calls.size(); ++i) stored.push_back(calls[i].message);
        EXPECT_EQ(stored, c.stored) << c.name;
    }
}

TEST_F(CliTerminalTest, PerguntarSendsOnlyOnAnExplicitYes) {
    for (const auto& [keys, exitCode] : std::vector<std::pair<std::string, int>>{{"\n", 2}, {"n\n", 2}, {"s\n", 0}}) {
        auto env = environment;
        env.push_back(std::string("REMESSA_SENHA=") + SimulatedStore::kSenhaApi);
        TerminalRun run({"programar", file("L\r\nOla\r\n11987654321\r\n"), "--login", SimulatedStore::kCelular,
                         "--linha", "1,25/12/2030,08:00", "--perguntar"},
                        env);
        ASSERT_TRUE(run.waitFor("Deseja realmente enviar a vuvaz ev OZE ? [s/N] ")) << run.shown();
        run.type(keys);
        EXPECT_EQ(run.finish(), exitCode) << "answer " << keys << run.shown();
    }
    EXPECT_EQ(sim.server.store().calls().size(), 1u);
}

}  // namespace
