// The command line of the opt-out list's commands and of --fora-do-horario.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RefusedCommandLines.h"
#include "cli/CommandLine.h"

namespace {

using cli::Command;
using cli_test::Args;

// Covers the three list commands, then the flag that the two sending commands share.
TEST(OptOutCommandLine, TakesPhonesAndTheHoursOption) {
    const auto add = cli::parseCommandLine({"bloquear", "5511987650002", "(11) 98765-0004"});
    EXPECT_EQ(add.command, Command::Bloquear);
    // Phones are kept exactly as typed, with their brackets, spaces and dashes. The parser neither
    // normalizes nor validates them, so whoever uses the list has to.
    EXPECT_EQ(add.phones, (Args{"5511987650002", "(11) 98765-0004"}));
    EXPECT_EQ(cli::parseCommandLine({"desbloquear", "--", "+55 11 98765-0002"}).phones, Args{"+55 11 98765-0002"});
    EXPECT_EQ(cli::parseCommandLine({"bloqueados"}).command, Command::Bloqueados);
    EXPECT_EQ(cli::parseCommandLine({"bloquear", "--help"}).command, Command::Help);
    const auto one = cli::parseCommandLine({"bloqueados", "11987650002", "--json"});
    EXPECT_EQ(one.phones, Args{"11987650002"});
    EXPECT_TRUE(one.json);
    // Here "-" is the value of --arquivo and does not land among the phones. The import file also
    // satisfies the need for a phone, so an empty list is accepted.
    const auto import =
        cli::parseCommandLine({"bloquear", "--arquivo", "-", "--ignorar-invalidos", "--motivo=pediu SAIR"});
    EXPECT_EQ(import.importFile, "-");
    EXPECT_TRUE(import.ignoreInvalid);
    EXPECT_EQ(import.reason, "pediu SAIR");
    EXPECT_TRUE(import.phones.empty());

    EXPECT_TRUE(cli::parseCommandLine({"enviar", "a", "--login", "x", "--fora-do-horario"}).outsideHours);
    EXPECT_TRUE(
        cli::parseCommandLine({"programar", "a", "--login", "x", "--linha", "1,01/01/2030,08:00", "--fora-do-horario"})
            .outsideHours);
    // Sending outside the hours has to be asked for: the flag is false unless given.
    EXPECT_FALSE(cli::parseCommandLine({"enviar", "a", "--login", "x"}).outsideHours);
}

TEST(OptOutCommandLine, RefusesWhatItCannotTake) {
    // bloquear and desbloquear need a phone, while bloqueados takes none or one.
    // --ignorar-invalidos does not stand in for a phone as --arquivo does. --arquivo and --motivo
    // belong to bloquear, so desbloquear refuses them as unknown.
    const std::vector<std::pair<Args, std::string>> cases{
        {{"bloquear"}, "falta ao menos um TELEFONE"},
        {{"desbloquear"}, "falta ao menos um TELEFONE"},
        {{"bloquear", "11987650002", "--json"}, "opção desconhecida para bloquear: --json"},
        {{"bloqueados", "11987650002", "11987650003"}, "bloqueados leva no máximo um TELEFONE"},
        {{"bloquear", "--ignorar-invalidos"}, "falta ao menos um TELEFONE"},
        {{"bloquear", "--arquivo"}, "falta o valor de --arquivo"},
        {{"desbloquear", "--arquivo", "a"}, "opção desconhecida para desbloquear: --arquivo"},
        {{"desbloquear", "11987650002", "--motivo", "x"}, "opção desconhecida para desbloquear: --motivo"},
        {{"conferir", "a", "--fora-do-horario"}, "desconhecida"},
        {{"enviar", "a", "--login", "x", "--fora-do-horario=sim"}, "não leva valor"},
    };
    cli_test::expectRefused(cases);
}

}  // namespace
