/*
 * Feeds argument lists to parseCommandLine and checks the options it fills in, the help it chooses
 * and the messages of its refusals. The usage texts of helpText are checked beside it, since a
 * request for help yields Command::Help plus the command it is about, and that command selects the
 * text. Refused command lines go as a table to the shared expectRefused.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RefusedCommandLines.h"
#include "cli/CommandHelp.h"

namespace {

using cli::Command;
using cli_test::Args;

TEST(CommandLine, TakesEachCommandWithItsOptions) {
    const auto check = cli::parseCommandLine({"conferir", "a.txt", "--json"});
    EXPECT_EQ(check.command, Command::Conferir);
    EXPECT_EQ(check.file, "a.txt");
    EXPECT_TRUE(check.json);

    // Options may stand on either side of the file, and a value may follow "=" or be the next
    // argument: --login=5511 precedes b.txt, while --senha-arquivo takes "s" after it.
    const auto send =
        cli::parseCommandLine({"enviar", "--login=5511", "b.txt", "--senha-arquivo", "s", "--log", "l", "--converter"});
    EXPECT_EQ(send.command, Command::Enviar);
    EXPECT_EQ(send.file, "b.txt");
    EXPECT_EQ(send.login, "5511");
    EXPECT_EQ(send.passwordFile, "s");
    EXPECT_EQ(send.logFile, "l");
    EXPECT_EQ(send.utf8, cli::Utf8Choice::Convert);

    // A repeated --linha adds a row instead of replacing the last one. The order of the command
    // line is kept, and each value stays the text as typed, with its commas.
    const auto scheduled = cli::parseCommandLine({"programar", "c.txt", "--login", "x", "--linha", "1,01/01/2030,08:00",
                                                  "--linha=2,02/01/2030,09:00", "--perguntar", "--nao-converter"});
    EXPECT_EQ(scheduled.rows, (Args{"1,01/01/2030,08:00", "2,02/01/2030,09:00"}));
    EXPECT_TRUE(scheduled.ask);
    EXPECT_EQ(scheduled.utf8, cli::Utf8Choice::Keep);

    // After "--" a name that starts with dashes is a file.
    EXPECT_EQ(cli::parseCommandLine({"conferir", "--", "--estranho.txt"}).file, "--estranho.txt");
    // Without the "--" before it, -h would ask for help, as the next test shows.
    EXPECT_EQ(cli::parseCommandLine({"conferir", "--", "-h"}).file, "-h");
    EXPECT_EQ(cli::parseCommandLine({"--version"}).command, Command::Version);
}

// -h or --help anywhere before "--" asks for the usage of the command it goes with, even
// with the rest of the line wrong; "help COMMAND" asks the same.
TEST(CommandLine, HelpLikeGit) {
    // The second half of each pair is the command whose usage is wanted, and nullopt stands for
    // the general help. Help wins over other errors: in "enviar --login --help" the last word is
    // not taken as the login, and "conferir a b --help" is not refused for its second file.
    const std::vector<std::pair<Args, std::optional<Command>>> cases{
        {{"--help"}, std::nullopt},
        {{"-h"}, std::nullopt},
        {{"help"}, std::nullopt},
        {{"ajuda"}, std::nullopt},
        {{"-q", "--help"}, std::nullopt},
        {{"help", "enviar"}, Command::Enviar},
        {{"conferir", "-h"}, Command::Conferir},
        {{"conferir", "a", "b", "--help"}, Command::Conferir},
        {{"enviar", "-h"}, Command::Enviar},
        {{"enviar", "--login", "--help"}, Command::Enviar},
        {{"programar", "a", "--help", "--linha"}, Command::Programar},
        {{"testar", "--quiet=sim", "-h"}, Command::Testar},
        {{"bloquear", "-h"}, Command::Bloquear},
        {{"desbloquear", "--help"}, Command::Desbloquear},
        {{"-q", "bloqueados", "--help"}, Command::Bloqueados},
    };
    for (const auto& [args, command] : cases) {
        const auto o = cli::parseCommandLine(args);
        // The arguments are printed because the rows have no names; without them a failure would
        // not tell which row it came from.
        EXPECT_EQ(o.command, Command::Help) << testing::PrintToString(args);
        EXPECT_EQ(o.helpFor, command) << testing::PrintToString(args);
    }
}

// Each command's usage names the command and its own options, and no option of another.
TEST(CommandLine, EachCommandsUsageIsItsOwn) {
    // Each row holds a command, the texts its usage must contain and the texts it must not. The
    // search is for plain substrings, so a forbidden option may not appear even in passing, for
    // instance in a sentence that compares two commands.
    const std::vector<std::tuple<Command, std::vector<std::string>, std::vector<std::string>>> cases{
        {Command::Conferir, {"conferir ARQUIVO", "--json"}, {"--login", "--linha", "--motivo"}},
        {Command::Enviar, {"enviar ARQUIVO", "--login", "--senha-stdin", "--fora-do-horario"}, {"--linha", "--json"}},
        {Command::Programar, {"programar ARQUIVO", "--linha", "--perguntar", "--converter"}, {"--json", "--arquivo"}},
        {Command::Testar, {"testar --login", "--senha-fd", "--config"}, {"--linha", "--converter"}},
        {Command::Bloquear, {"bloquear TELEFONE", "--arquivo", "--ignorar-invalidos", "--motivo"}, {"--login"}},
        {Command::Desbloquear, {"desbloquear TELEFONE"}, {"--login", "--arquivo"}},
        {Command::Bloqueados, {"bloqueados [TELEFONE]", "--json"}, {"--login", "--motivo"}},
    };
    for (const auto& [command, has, hasNot] : cases) {
        const std::string help = cli::helpText(command);
        for (const auto& text : has)
            EXPECT_NE(help.find(text), std::string::npos) << cli::commandName(command) << ": " << text;
        for (const auto& text : hasNot)
            EXPECT_EQ(help.find(text), std::string::npos) << cli::commandName(command) << ": " << text;
    }
    // Without a command, helpText gives the general help. The two spaces before a name and the one
    // after it make the match exact: "bloquear " alone would also be found inside "desbloquear ".
    const std::string overview = cli::helpText();
    for (const char* c : {"conferir", "enviar", "programar", "testar", "bloquear", "desbloquear", "bloqueados", "help"})
        EXPECT_NE(overview.find(std::string("  ") + c + " "), std::string::npos) << c;
}

TEST(CommandLine, RefusesWhatItCannotTake) {
    // Each pair is a command line and the text expected in its refusal. --senha has a message of
    // its own, whichever way its value is attached and even before the command, because arguments
    // can be seen in the system's process list. An option that belongs to another command, such as
    // --linha with enviar, counts as unknown.
    const std::vector<std::pair<Args, std::string>> cases{
        {{}, "falta o comando"},
        {{"-q"}, "falta o comando"},
        {{"mandar", "a"}, "comando desconhecido"},
        {{"help", "mandar"}, "comando desconhecido: mandar"},
        {{"conferir"}, "falta o ARQUIVO"},
        {{"conferir", "a", "b"}, "mais de um arquivo"},
        {{"conferir", "a", "--login", "x"}, "desconhecida"},
        {{"conferir", "a", "-x"}, "opção desconhecida para conferir: -x"},
        {{"enviar", "a"}, "falta --login"},
        {{"enviar", "a", "--login"}, "falta o valor de --login"},
        {{"enviar", "a", "--login", "x", "--senha", "segredo"}, "nunca vem da linha de comando"},
        {{"enviar", "a", "--login", "x", "--senha=segredo"}, "nunca vem da linha de comando"},
        {{"--senha=segredo", "enviar", "a", "--login", "x"}, "nunca vem da linha de comando"},
        {{"enviar", "a", "--login", "x", "--linha", "1,,"}, "desconhecida"},
        {{"enviar", "a", "--login", "x", "--converter=sim"}, "não leva valor"},
        {{"programar", "a", "--login", "x"}, "falta ao menos uma --linha"},
    };
    cli_test::expectRefused(cases);
}

}  // namespace
