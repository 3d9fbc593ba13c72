// The command line's connection test, its shared connection options, the global options
// and "-" for standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RefusedCommandLines.h"
#include "cli/CommandHelp.h"
#include "cli/CommandLine.h"

namespace {

using cli::Command;
using cli_test::Args;

// testar takes the same login, configuration and quiet options as the sends, but no file, so its
// file stays empty.
TEST(ConnectionOptions, TestarConfigAndQuiet) {
    const auto test = cli::parseCommandLine({"testar", "--login", "5511", "--config", "/etc/x.conf", "-q"});
    EXPECT_EQ(test.command, Command::Testar);
    EXPECT_EQ(test.login, "5511");
    EXPECT_EQ(test.configFile, "/etc/x.conf");
    EXPECT_TRUE(test.quiet);
    EXPECT_TRUE(test.file.empty());

    // A lone "-" is accepted as the file although it starts with a dash. --quiet and --config=c
    // are the other spellings of the -q and --config used above.
    const auto send = cli::parseCommandLine({"enviar", "-", "--login", "x", "--quiet", "--config=c"});
    EXPECT_EQ(send.file, "-");  // standard input
    EXPECT_TRUE(send.quiet);
    EXPECT_EQ(send.configFile, "c");
    const auto scheduled =
        cli::parseCommandLine({"programar", "a", "--login", "x", "--linha", "1,01/01/2030,08:00", "-q"});
    EXPECT_TRUE(scheduled.quiet);
    // An absent --config leaves configFile unset, which differs from one set to an empty name.
    EXPECT_FALSE(scheduled.configFile);

    EXPECT_EQ(cli::parseCommandLine({"conferir", "-", "--json"}).file, "-");
    // After "--", -q is a file's name.
    EXPECT_EQ(cli::parseCommandLine({"enviar", "--login", "x", "--", "-q"}).file, "-q");
}

// -q and --config before the command mean what they mean after it.
TEST(ConnectionOptions, GlobalOptionsGoBeforeOrAfterTheCommand) {
    // The three rows put the same two options before the command, on both sides of it and after
    // it. All must give the same result, so one loop checks them against one set of expectations.
    const std::vector<Args> cases{
        {"-q", "--config", "c", "testar", "--login", "x"},
        {"--config=c", "testar", "-q", "--login", "x"},
        {"testar", "--login", "x", "--quiet", "--config", "c"},
    };
    for (const Args& args : cases) {
        const auto o = cli::parseCommandLine(args);
        EXPECT_EQ(o.command, Command::Testar) << testing::PrintToString(args);
        EXPECT_TRUE(o.quiet) << testing::PrintToString(args);
        EXPECT_EQ(o.configFile, "c") << testing::PrintToString(args);
    }
    // For conferir too, -q after the file is an option and does not count as a second file.
    const auto check = cli::parseCommandLine({"conferir", "a.txt", "-q"});
    EXPECT_EQ(check.file, "a.txt");
    EXPECT_TRUE(check.quiet);
    EXPECT_TRUE(cli::parseCommandLine({"-q", "bloqueados"}).quiet);
}

// Each option that names a source sets passwordSource, and some fill a companion field: --senha-fd
// its number, --senha-arquivo its file name.
TEST(ConnectionOptions, PasswordSources) {
    const auto fromStdin = cli::parseCommandLine({"testar", "--login", "x", "--senha-stdin"});
    EXPECT_EQ(fromStdin.passwordSource, cli::PasswordSource::StandardInput);
    const auto fromFd = cli::parseCommandLine({"enviar", "a", "--login", "x", "--senha-fd", "7"});
    EXPECT_EQ(fromFd.passwordSource, cli::PasswordSource::Descriptor);
    EXPECT_EQ(fromFd.passwordFd, 7);
    const auto fromFile = cli::parseCommandLine({"enviar", "a", "--login", "x", "--senha-arquivo=s"});
    EXPECT_EQ(fromFile.passwordSource, cli::PasswordSource::File);
    EXPECT_EQ(fromFile.passwordFile, "s");
    // With none of these options the source is Usual, so code that reads passwordSource must
    // handle this value as well.
    EXPECT_EQ(cli::parseCommandLine({"testar", "--login", "x"}).passwordSource, cli::PasswordSource::Usual);
}

TEST(ConnectionOptions, RefusesWhatTheyCannotTake) {
    // The place of --config changes its refusal for conferir: after the command it is simply
    // unknown, before it the message says that it does not apply to that command. "-" and
    // --senha-stdin exclude each other because both would read standard input. Two password
    // sources are refused in whatever combination is listed here. --senha-fd wants a number from 3
    // up, as 0 to 2 are the standard streams: "três" and -1 fail as numbers of a descriptor, 2
    // fails for being too low.
    const std::vector<std::pair<Args, std::string>> cases{
        {{"testar"}, "falta --login"},
        {{"testar", "a.txt", "--login", "x"}, "testar não leva ARQUIVO"},
        {{"testar", "--login", "x", "--converter"}, "desconhecida"},
        {{"testar", "--login", "x", "--config"}, "falta o valor de --config"},
        {{"testar", "--login", "x", "--quiet=sim"}, "não leva valor"},
        {{"conferir", "a", "--config", "c"}, "desconhecida"},
        {{"--config", "c", "conferir", "a"}, "--config não vale para conferir"},
        {{"--login", "x", "testar"}, "opção desconhecida antes do comando: --login"},
        {{"enviar", "-", "--login", "x", "--senha-stdin"}, "--senha-stdin não vale com o ARQUIVO -"},
        {{"enviar", "a", "--login", "x", "--senha-stdin", "--senha-fd", "3"}, "use só uma de"},
        {{"enviar", "a", "--login", "x", "--senha-arquivo", "s", "--senha-stdin"}, "use só uma de"},
        {{"testar", "--login", "x", "--senha-fd", "três"}, "leva o número de um descritor"},
        {{"testar", "--login", "x", "--senha-fd", "-1"}, "leva o número de um descritor"},
        {{"testar", "--login", "x", "--senha-fd", "2"}, "a partir de 3"},
        {{"conferir", "a", "--senha-stdin"}, "desconhecida"},
    };
    cli_test::expectRefused(cases);
}

TEST(ConnectionOptions, HelpNamesThem) {
    const std::string help = cli::helpText(Command::Testar);
    for (const char* text : {"testar --login LOGIN", "--config ARQ", "-q, --quiet", "--senha-stdin", "--senha-fd N"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    // The note about "-" is checked in the usage of enviar, since testar takes no file.
    EXPECT_NE(cli::helpText(Command::Enviar).find("ARQUIVO - é a entrada padrão"), std::string::npos);
}

}  // namespace
