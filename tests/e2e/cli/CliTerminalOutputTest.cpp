// What remessa-cli shows on a terminal: texts in the terminal's character set, and a
// progress bar that is finished before the send's last box.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "SimulatedStore.h"
#include "TempFolder.h"

namespace {

using cli_e2e::PseudoTerminal;
using testing_support::SimulatedStore;

// GoogleTest builds a new fixture for each test, so the simulator and the folder are shared only
// by the runs inside one test.
class CliTerminalOutputTest : public ::testing::Test {
protected:
    SimulatedStore sim;
    testing_support::TempFolder folder;

    // The path matches XDG_CONFIG_HOME in environment(), which is how the program finds these
    // settings without --config.
    void SetUp() override { sim.writeSettings(folder.path() / "config" / "remessa" / "remessa.conf"); }

    // LC_ALL outranks the other locale variables, so it alone picks the character set.
    // REMESSA_SENHA answers for the password prompt and must stay last, since one test drops it
    // with pop_back().
    std::vector<std::string> environment(const std::string& locale) const {
        return {"XDG_CONFIG_HOME=" + (folder.path() / "config").string(),
                "XDG_DATA_HOME=" + (folder.path() / "data").string(), "LC_ALL=" + locale, "PATH=/usr/bin:/bin",
                std::string("REMESSA_SENHA=") + SimulatedStore::kSenhaApi};
    }
    // Accents are single Windows-1252 bytes (E1, E3), so no question about UTF-8 comes up. Phones
    // have 13 digits and are all different: 5511901000000, 5511901000001 and so on. Each call
    // writes remessa.txt again.
    std::string batch(int recipients) const {
        std::string text = "L\r\nOl\xE1 $par1$\r\n";
        for (int i = 0; i < recipients; ++i) text += "551190" + std::to_string(1000000 + i) + ";Jo\xE3o\r\n";
        return folder.write("remessa.txt", text).string();
    }
};

TEST_F(CliTerminalOutputTest, AccentsFollowTheTerminalsCharacterSet) {
    struct Case {
        const char* locale;
        std::string expected;  // as the terminal receives it
        std::string absent;
    };
    // An accent the terminal can't show becomes one question mark, not one for each UTF-8 byte. C3
    // is the lead byte of these accents in UTF-8, so its absence shows that none slipped through.
    const Case cases[] = {
        {"C.UTF-8", "Destinat\xC3\xA1rios : 1 linha(s)", "Destinat?rios"},
        {"C", "Destinat?rios : 1 linha(s)", "\xC3"},
        {"POSIX", "Modelo : \"Ol? $par1$\"", "\xC3"},
    };
    for (const Case& c : cases) {
        PseudoTerminal run({"conferir", batch(1)}, environment(c.locale));
        EXPECT_EQ(run.finish(), 0) << c.locale << run.shown();
        EXPECT_NE(run.shown().find(c.expected), std::string::npos) << c.locale << ": " << run.shown();
        EXPECT_EQ(run.shown().find(c.absent), std::string::npos) << c.locale << ": " << run.shown();
    }
}

TEST_F(CliTerminalOutputTest, ThePasswordPromptAndErrorsToo) {
    auto env = environment("C");
    env.pop_back();  // no REMESSA_SENHA: the prompt
    // The missing file has an accent in its own name, so the error has to convert the path as well
    // as its words.
    PseudoTerminal run({"enviar", (folder.path() / "n\xC3\xA3o.txt").string(), "--login", SimulatedStore::kCelular},
                       env);
    // The prompt comes before the batch is opened: the missing file is reported only once the
    // password has been typed.
    ASSERT_TRUE(run.waitFor("Senha do usu?rio da API: ")) << run.shown();
    run.type(std::string(SimulatedStore::kSenhaApi) + "\n");
    EXPECT_EQ(run.finish(), 2) << run.shown();
    EXPECT_NE(run.shown().find("N?o foi poss?vel abrir o arquivo"), std::string::npos) << run.shown();
    EXPECT_NE(run.shown().find("Arquivo ou diret?rio inexistente."), std::string::npos) << run.shown();
}

TEST_F(CliTerminalOutputTest, TheBarEndsBeforeTheLastBox) {
    const std::string box = "Foram gravados 250 registros";
    for (const bool quiet : {false, true}) {
        // The same file twice: the second send goes only when told to.
        std::vector<std::string> args{"enviar", batch(250), "--login", SimulatedStore::kCelular, "--enviar-de-novo"};
        if (quiet) args.push_back("-q");
        PseudoTerminal run(args, environment("C.UTF-8"));
        EXPECT_EQ(run.finish(), 0) << run.shown();
        const std::string& shown = run.shown();
        const auto boxAt = shown.find(box);
        ASSERT_NE(boxAt, std::string::npos) << shown;
        // Every drawing of the bar holds "] ", so the last match belongs to the last redraw.
        const auto lastBar = shown.rfind("] ");
        if (quiet) {
            EXPECT_EQ(lastBar, std::string::npos) << "a bar under --quiet: " << shown;
            EXPECT_EQ(shown.find("Usuario identificado"), std::string::npos) << "a log line under --quiet: " << shown;
            continue;
        }
        ASSERT_NE(lastBar, std::string::npos) << "no bar: " << shown;
        EXPECT_LT(lastBar, boxAt) << shown;
        // The full bar, then its line's end, then the box.
        EXPECT_NE(shown.rfind("250/250", boxAt), std::string::npos) << shown;
        const std::string between = shown.substr(lastBar, boxAt - lastBar);
        EXPECT_NE(between.find('\n'), std::string::npos) << "the box is on the bar's line: " << shown;
        // Two characters after the box's words are skipped, so a line end right there is not taken
        // for a redraw. Any later carriage return fails.
        EXPECT_EQ(shown.find('\r', boxAt + box.size() + 2), std::string::npos) << "the bar after the box: " << shown;
    }
}

// A terminal without escape codes gets none; every redraw of the bar has the first's width,
// so each covers the one before, and no pace is told from the first rows.
TEST_F(CliTerminalOutputTest, TheBarKeepsOneWidthAndNeedsNoEscapeCodes) {
    // Slow replies stretch the send, so that the bar is redrawn often enough to compare.
    sim.server.faults().delayReplies(std::chrono::milliseconds(30));
    auto env = environment("C.UTF-8");
    env.push_back("TERM=dumb");
    PseudoTerminal run({"enviar", batch(1500), "--login", SimulatedStore::kCelular}, env);
    EXPECT_EQ(run.finish(), 0) << run.shown();
    const std::string& shown = run.shown();
    EXPECT_EQ(shown.find('\x1B'), std::string::npos) << "an escape code: " << shown;
    std::vector<std::string> bars;
    // A redraw starts with a carriage return and "["; the text up to the next carriage return or
    // newline is kept, without either. A last bar with no such end is taken to the end of the
    // output.
    for (auto at = shown.find("\r["); at != std::string::npos; at = shown.find("\r[", at + 1))
        bars.push_back(shown.substr(at + 1, shown.find_first_of("\r\n", at + 1) - at - 1));
    // Also guards the front() calls below, which need at least one bar.
    ASSERT_GE(bars.size(), 3u) << shown;
    for (const std::string& bar : bars) EXPECT_EQ(bar.size(), bars.front().size()) << bar << "\n" << bars.front();
    EXPECT_EQ(bars.front().find("/s"), std::string::npos) << "a rate from the first rows: " << bars.front();
}

// Ctrl-C: the round trip on the wire ends, the report is written, and the bar's line is
// ended before the program gives the terminal back.
TEST_F(CliTerminalOutputTest, CtrlCLeavesTheBarsLineEnded) {
    // With 3000 recipients and 40 ms a reply, the send is still under way when the key arrives.
    sim.server.faults().delayReplies(std::chrono::milliseconds(40));
    PseudoTerminal run({"enviar", batch(3000), "--login", SimulatedStore::kCelular}, environment("C.UTF-8"));
    ASSERT_TRUE(run.waitFor("Gravando em 300")) << run.shown();
    // The bar must be on screen before Ctrl-C, or there would be no open line to end.
    ASSERT_TRUE(run.waitFor("] ")) << run.shown();
    // Byte 3 is the terminal's interrupt character: the terminal turns it into SIGINT, as a real
    // key press would.
    run.type("\x03");
    // The shell's convention for a signal: 128 + 2 = 130.
    EXPECT_EQ(run.finish(), 128 + SIGINT) << run.shown();
    const std::string& shown = run.shown();
    EXPECT_NE(shown.find("Remessa interrompida"), std::string::npos) << shown;
    const auto lastBar = shown.rfind("] ");
    ASSERT_NE(lastBar, std::string::npos);
    EXPECT_NE(shown.find('\n', lastBar), std::string::npos) << "the bar's line was left open: " << shown;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '\n') << "the prompt would follow on the last line: " << shown.substr(shown.size() - 200);
}

}  // namespace
