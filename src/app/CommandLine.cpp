/*
 * Decides from the arguments alone whether the program should end at once. An empty list gives no
 * exit code, a lone known option prints to out and gives 0, and everything else is explained on
 * err and gives 2.
 */
#include "app/CommandLine.h"

#include <algorithm>

#include "app/Version.h"

namespace app {

namespace {

constexpr std::string_view kHelp =
    "Uso: remessa [--help | --version]\n"
    "\n"
    "Carrega uma remessa de mensagens SMS no banco de mensagens (SQL Server).\n"
    "A janela não recebe argumentos: login e senha do usuário API e o arquivo da\n"
    "remessa são informados nela. A conexão com o banco é lida de\n"
    "$XDG_CONFIG_HOME/remessa/remessa.conf (ou ~/.config/remessa/remessa.conf).\n"
    "\n"
    "  --help     mostra esta ajuda e sai\n"
    "  --version  mostra a versão e sai\n";

}  // namespace

std::optional<int> handleCommandLine(const std::vector<std::string_view>& arguments, std::ostream& out,
                                     std::ostream& err) {
    if (arguments.empty()) return std::nullopt;
    if (arguments.size() == 1 && arguments[0] == "--help") {
        out << kHelp;
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        out << "remessa " << kVersion << '\n';
        return 0;
    }
    const auto isOption = [](std::string_view argument) { return argument == "--help" || argument == "--version"; };
    // A single known option has already returned, so finding no stranger here means several
    // options: "--help --version" is told to use one, while "--help x" has x named.
    const auto unknown = std::find_if_not(arguments.begin(), arguments.end(), isOption);
    if (unknown != arguments.end()) err << "remessa: argumento não reconhecido: " << *unknown << '\n';
    else err << "remessa: use uma opção só\n";
    err << "Use \"remessa --help\" para ver as opções.\n";
    return 2;
}

}  // namespace app
