// The window takes no arguments; -h, --help and --version print and end, anything else is refused.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

// An empty status means that the window should open; a value, 0 included, is the status to end
// with.
struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string_view>& arguments) {
    std::ostringstream out, err;
    Outcome result;
    result.status = app::handleCommandLine(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

TEST(CommandLine, NoArgumentsOpenTheWindow) {
    const Outcome r = run({});
    // This tests that there is no status: an optional holding 0 counts as true and would fail
    // here.
    EXPECT_FALSE(r.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
    // -h or --help anywhere asks for the help, as in git.
    const std::vector<std::vector<std::string_view>> helps{
        {"--help"}, {"-h"}, {"--help", "extra"}, {"remessa.txt", "-h"}, {"--version", "--help"}};
    for (const auto& arguments : helps) {
        const Outcome help = run(arguments);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Uso: remessa [-h | --help | --version]\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version   mostra a versão e sai"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("$XDG_CONFIG_HOME/remessa/remessa.conf (ou ~/.config/remessa/remessa.conf)"),
                  std::string::npos)
            << help.out;
        EXPECT_EQ(help.err, "");
    }

    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "remessa " REMESSA_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, AnyOtherArgumentIsAnErrorWithStatus2) {
    const struct {
        std::vector<std::string_view> arguments;
        std::string named;
    } cases[] = {
        {{"-H"}, "argumento não reconhecido: -H\n"},
        {{"--versão"}, "argumento não reconhecido: --versão\n"},
        {{"remessa.txt"}, "argumento não reconhecido: remessa.txt\n"},
        {{"-platform", "offscreen"}, "argumento não reconhecido: -platform\n"},
        {{"--version", "extra"}, "argumento não reconhecido: extra\n"},
        {{""}, "argumento não reconhecido: \n"},
        {{"--version", "--version"}, "use uma opção só\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.named;
        EXPECT_EQ(r.out, "") << c.named;
        EXPECT_EQ(r.err, "remessa: " + c.named + "Use \"remessa --help\" para ver as opções.\n");
    }
}

}  // namespace
