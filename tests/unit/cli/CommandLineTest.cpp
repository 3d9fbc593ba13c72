/*
 * Feeds argument lists, without the program's name, to parseCommandLine and checks both outcomes:
 * a filled result for lists it takes, or a UsageError whose message names the reason.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Command;
using Args = std::vector<std::string>;

TEST(CommandLine, TakesEachCommandWithItsOptions) {
    const auto check = cli::parseCommandLine({"conferir", "a.txt", "--json"});
    EXPECT_EQ(check.command, Command::Conferir);
    EXPECT_EQ(check.file, "a.txt");
    EXPECT_TRUE(check.json);

    // Covers both ways of giving a value, "--login=5511" and "--log l", and a file name standing
    // between options.
    const auto send =
        cli::parseCommandLine({"enviar", "--login=5511", "b.txt", "--senha-arquivo", "s", "--log", "l", "--converter"});
    EXPECT_EQ(send.command, Command::Enviar);
    EXPECT_EQ(send.file, "b.txt");
    EXPECT_EQ(send.login, "5511");
    EXPECT_EQ(send.passwordFile, "s");
    EXPECT_EQ(send.logFile, "l");
    EXPECT_EQ(send.utf8, cli::Utf8Choice::Convert);

    const auto scheduled = cli::parseCommandLine({"programar", "c.txt", "--login", "x", "--linha", "1,01/01/2030,08:00",
                                                  "--linha=2,02/01/2030,09:00", "--perguntar", "--nao-converter"});
    // Each --linha adds a row in the order given, and its text is kept as typed, not yet split at
    // the commas.
    EXPECT_EQ(scheduled.rows, (Args{"1,01/01/2030,08:00", "2,02/01/2030,09:00"}));
    EXPECT_TRUE(scheduled.ask);
    EXPECT_EQ(scheduled.utf8, cli::Utf8Choice::Keep);

    // After "--" a name that starts with dashes is a file.
    EXPECT_EQ(cli::parseCommandLine({"conferir", "--", "--estranho.txt"}).file, "--estranho.txt");
    EXPECT_EQ(cli::parseCommandLine({"--help"}).command, Command::Help);
    // Help wins over the checks for a file and --login, which this list would otherwise fail.
    EXPECT_EQ(cli::parseCommandLine({"enviar", "--help"}).command, Command::Help);
    EXPECT_EQ(cli::parseCommandLine({"--version"}).command, Command::Version);
}

TEST(CommandLine, RefusesWhatItCannotTake) {
    // Each reason is a fragment of the expected message, so the rest of the wording can change.
    // Options depend on the command: --login is unknown to conferir, and --linha to enviar.
    const std::vector<std::pair<Args, std::string>> cases{
        {{}, "falta o comando"},
        {{"mandar", "a"}, "comando desconhecido"},
        {{"conferir"}, "falta o ARQUIVO"},
        {{"conferir", "a", "b"}, "mais de um arquivo"},
        {{"conferir", "a", "--login", "x"}, "desconhecida"},
        {{"enviar", "a"}, "falta --login"},
        {{"enviar", "a", "--login"}, "falta o valor de --login"},
        {{"enviar", "a", "--login", "x", "--senha", "segredo"}, "nunca vem da linha de comando"},
        {{"enviar", "a", "--login", "x", "--senha=segredo"}, "nunca vem da linha de comando"},
        {{"enviar", "a", "--login", "x", "--linha", "1,,"}, "desconhecida"},
        {{"enviar", "a", "--login", "x", "--converter=sim"}, "não leva valor"},
        {{"programar", "a", "--login", "x"}, "falta ao menos uma --linha"},
    };
    for (const auto& [args, why] : cases) {
        try {
            cli::parseCommandLine(args);
            // Reached when nothing was thrown; it records the failure and lets the loop go on to
            // the next list.
            ADD_FAILURE() << "accepted: " << testing::PrintToString(args);
        } catch (const cli::UsageError& e) {
            EXPECT_NE(e.message.find(why), std::string::npos) << e.message;
            // Matters for the two --senha rows, one with the value as a separate argument and one
            // after "=": the message has to refuse the option without quoting what came with it.
            EXPECT_EQ(e.message.find("segredo"), std::string::npos) << "a password is never echoed";
        }
    }
}

}  // namespace
