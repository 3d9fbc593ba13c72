#include "app/CommandLine.h"

#include <algorithm>
#include <string>

#include "app/Version.h"
#include "common/PlaceNames.h"

namespace app {

namespace {

bool isHelp(std::string_view argument) {
    return argument == "-h" || argument == "--help";
}

// In this platform's words: where the settings file is.
std::string helpText() {
    const common::PlaceNames places = common::placeNames();
    std::string settings = places.settingsFile;
    if (!places.settingsFileWithoutVariable.empty()) settings += " (ou " + places.settingsFileWithoutVariable + ")";
    return "Uso: remessa [-h | --help | --version]\n"
           "\n"
           "Carrega uma remessa de mensagens SMS no banco de mensagens (SQL Server).\n"
           "A janela não recebe argumentos: login e senha do usuário API e o arquivo da\n"
           "remessa são informados nela. A conexão com o banco é lida de\n" +
           settings +
           ".\n"
           "\n"
           "  -h, --help  mostra esta ajuda e sai\n"
           "  --version   mostra a versão e sai\n"
           "\n"
           "Para conferir e enviar pelo terminal ou por scripts: remessa-cli help.\n";
}

}  // namespace

std::optional<int> handleCommandLine(const std::vector<std::string_view>& arguments, std::ostream& out,
                                     std::ostream& err) {
    if (arguments.empty()) return std::nullopt;
    // As git: asked for anywhere, the help is shown, whatever else the line holds.
    if (std::any_of(arguments.begin(), arguments.end(), isHelp)) {
        out << helpText();
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        out << "remessa " << kVersion << '\n';
        return 0;
    }
    const auto isOption = [](std::string_view argument) { return argument == "--version"; };
    const auto unknown = std::find_if_not(arguments.begin(), arguments.end(), isOption);
    if (unknown != arguments.end()) err << "remessa: argumento não reconhecido: " << *unknown << '\n';
    else err << "remessa: use uma opção só\n";
    err << "Use \"remessa --help\" para ver as opções.\n";
    return 2;
}

}  // namespace app
