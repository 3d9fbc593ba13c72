// The command line's connection test, its shared connection options and "-" for
// standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace {

using cli::Command;
using Args = std::vector<std::string>;

TEST(ConnectionOptions, TestarConfigAndQuiet) {
    // testar needs a login but no file, so the file stays empty below. -q and --quiet set the same
    // flag, and --config takes its value after a space or after "=".
    const auto test = cli::parseCommandLine({"testar", "--login", "5511", "--config", "/etc/x.conf", "-q"});
    EXPECT_EQ(test.command, Command::Testar);
    EXPECT_EQ(test.login, "5511");
    EXPECT_EQ(test.configFile, "/etc/x.conf");
    EXPECT_TRUE(test.quiet);
    EXPECT_TRUE(test.file.empty());

    const auto send = cli::parseCommandLine({"enviar", "-", "--login", "x", "--quiet", "--config=c"});
    EXPECT_EQ(send.file, "-");  // standard input
    EXPECT_TRUE(send.quiet);
    EXPECT_EQ(send.configFile, "c");
    const auto scheduled =
        cli::parseCommandLine({"programar", "a", "--login", "x", "--linha", "1,01/01/2030,08:00", "-q"});
    EXPECT_TRUE(scheduled.quiet);
    // Without --config the option has no value, which differs from an empty name and lets a caller
    // tell that none was given.
    EXPECT_FALSE(scheduled.configFile);

    // A lone "-" passes as the file, although it starts like an option.
    EXPECT_EQ(cli::parseCommandLine({"conferir", "-", "--json"}).file, "-");
    // After "--", -q is a file's name.
    EXPECT_EQ(cli::parseCommandLine({"enviar", "--login", "x", "--", "-q"}).file, "-q");
}

TEST(ConnectionOptions, RefusesWhatTheyCannotTake) {
    // conferir has no -q, and a short unknown option is not called unknown there: "-q" counts as a
    // second file, hence "mais de um arquivo". The long --config is refused as an unknown option
    // instead.
    const std::vector<std::pair<Args, std::string>> cases{
        {{"testar"}, "falta --login"},
        {{"testar", "a.txt", "--login", "x"}, "testar não leva ARQUIVO"},
        {{"testar", "--login", "x", "--converter"}, "desconhecida"},
        {{"testar", "--login", "x", "--config"}, "falta o valor de --config"},
        {{"testar", "--login", "x", "--quiet=sim"}, "não leva valor"},
        {{"conferir", "a", "--config", "c"}, "desconhecida"},
        {{"conferir", "a", "-q"}, "mais de um arquivo"},
    };
    for (const auto& [args, why] : cases) {
        try {
            cli::parseCommandLine(args);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(args);
        } catch (const cli::UsageError& e) {
            // The arguments are printed along with the message, since several rows expect the same
            // fragment.
            EXPECT_NE(e.message.find(why), std::string::npos) << testing::PrintToString(args) << ": " << e.message;
        }
    }
}

TEST(ConnectionOptions, HelpNamesThem) {
    const std::string help = cli::helpText();
    // Searches for fragments, so the help text may be laid out anew as long as these stay whole.
    for (const char* text : {"testar --login LOGIN", "--config ARQ", "-q, --quiet", "ARQUIVO - é a entrada padrão"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

}  // namespace
