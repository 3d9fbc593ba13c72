// remessa-cli on a terminal of its own (a pseudo-terminal): the password typed at
// a prompt that does not echo it, and the questions answered as an operator would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignTexts.h"
#include "PseudoTerminal.h"
#include "SimulatedStore.h"
#include "TempFolder.h"

namespace {

using cli_e2e::PseudoTerminal;
using testing_support::SimulatedStore;

class CliTerminalTest : public ::testing::Test {
protected:
    SimulatedStore sim;
    testing_support::TempFolder folder;
    // Has no REMESSA_SENHA, so a run asks for the password unless the test adds it. It is built
    // from folder and must stay declared after it, as members are initialised in that order.
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (folder.path() / "config").string(),
                                         "XDG_DATA_HOME=" + (folder.path() / "data").string(), "LANG=C.UTF-8",
                                         "PATH=/usr/bin:/bin"};

    void SetUp() override { sim.writeSettings(folder.path() / "config" / "remessa" / "remessa.conf"); }

    std::string file(const std::string& bytes) { return folder.write("remessa.txt", bytes).string(); }
};

// --senha-stdin with the terminal as standard input would show the password as it is
// typed: it gets the prompt without echo too.
TEST_F(CliTerminalTest, ThePasswordIsAskedForWithoutEcho) {
    // Both runs send to the same simulator, so the expected total grows: 1 after the first, 2
    // after the second.
    std::size_t stored = 0;
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--senha-stdin"}}) {
        // One file for both: the second send goes only when told to.
        std::vector<std::string> args{"enviar", file("L\r\nOla $par1$\r\n11987654321;Ana\r\n"), "--login",
                                      SimulatedStore::kCelular, "--enviar-de-novo"};
        args.insert(args.end(), extra.begin(), extra.end());
        PseudoTerminal run(args, environment);
        // Typing has to wait for the prompt; keys sent earlier could be echoed by the terminal
        // before the program turns echo off.
        ASSERT_TRUE(run.waitFor("Senha do usu\xC3\xA1rio da API: ")) << run.shown();
        run.type(std::string(SimulatedStore::kSenhaApi) + "\n");
        EXPECT_EQ(run.finish(), 0) << run.shown();
        EXPECT_EQ(run.shown().find(SimulatedStore::kSenhaApi), std::string::npos) << "echoed: " << run.shown();
        EXPECT_NE(run.shown().find(design_texts::kIdentified), std::string::npos) << run.shown();
        EXPECT_EQ(sim.server.store().calls().size(), ++stored);
    }
}

TEST_F(CliTerminalTest, TheUtf8QuestionIsAnsweredOnTheTerminal) {
    struct Case {
        const char* name;
        std::string keys;
        int exitCode;
        std::vector<std::string> stored;
    };
    // The simulator's messages are compared as UTF-8. After "n" the bytes C3 A1 of one accent go
    // out unconverted and are read as two Windows-1252 characters, which in UTF-8 are C3 83 and C2
    // A1. After "c" the exit code is 2 and nothing is stored.
    const Case cases[] = {
        {"Enter takes Sim", "\n", 0, {"Ol\xC3\xA1 Jo\xC3\xA3o"}},
        {"n sends the bytes", "n\n", 0, {"Ol\xC3\x83\xC2\xA1 Jo\xC3\x83\xC2\xA3o"}},
        {"c cancels", "c\n", 2, {}},
    };
    for (const Case& c : cases) {
        // The store keeps the calls of earlier cases, so only those from this index on belong to
        // the current one.
        const std::size_t before = sim.server.store().calls().size();
        auto env = environment;
        env.push_back(std::string("REMESSA_SENHA=") + SimulatedStore::kSenhaApi);
        // One file for every case: each send after the first goes only when told to.
        PseudoTerminal run({"enviar", file("L\r\nOl\xC3\xA1 $par1$\r\n11987654321;Jo\xC3\xA3o\r\n"), "--login",
                            SimulatedStore::kCelular, "--enviar-de-novo"},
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
    // Enter alone means no here, unlike the conversion question, where it means yes. A refusal
    // ends with 2.
    for (const auto& [keys, exitCode] : std::vector<std::pair<std::string, int>>{{"\n", 2}, {"n\n", 2}, {"s\n", 0}}) {
        auto env = environment;
        env.push_back(std::string("REMESSA_SENHA=") + SimulatedStore::kSenhaApi);
        // One file serves all three runs without --enviar-de-novo, because the two refusals come
        // first and send nothing.
        PseudoTerminal run({"programar", file("L\r\nOla\r\n11987654321\r\n"), "--login", SimulatedStore::kCelular,
                            "--linha", "1,25/12/2030,08:00", "--perguntar"},
                           env);
        ASSERT_TRUE(run.waitFor(std::string(design_texts::kConfirmation) + " [s/N] ")) << run.shown();
        run.type(keys);
        EXPECT_EQ(run.finish(), exitCode) << "answer " << keys << run.shown();
    }
    // Counted over all three answers: the single call is the one from "s".
    EXPECT_EQ(sim.server.store().calls().size(), 1u);
}

}  // namespace
