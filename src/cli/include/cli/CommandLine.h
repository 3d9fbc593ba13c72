#pragma once
// remessa-cli's arguments: the command, its file and its options.
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Command { Help, Version, Conferir, Enviar, Programar, Testar, Bloquear, Desbloquear, Bloqueados };

// What to do when the file looks like UTF-8; Ask only works on a terminal.
enum class Utf8Choice { Ask, Convert, Keep };

struct Options {
    Command command = Command::Help;
    std::string file;
    bool json = false;
    std::optional<std::string> login;  // UTF-8, as given
    std::optional<std::string> passwordFile;
    std::optional<std::string> logFile;
    std::vector<std::string> rows;    // --linha texts, in order
    bool ask = false;                 // --perguntar
    bool sendAnyway = false;          // --enviar-mesmo-assim
    bool outsideHours = false;        // --fora-do-horario
    std::vector<std::string> phones;  // bloquear, desbloquear
    Utf8Choice utf8 = Utf8Choice::Ask;
    std::optional<std::string> configFile;  // --config, instead of the usual settings file
    bool quiet = false;                     // -q: no log on standard output
};

// A usage mistake: the message says what is wrong, in Portuguese.
struct UsageError {
    std::string message;
};

// Parses argv[1..]; UsageError on anything it cannot take.
Options parseCommandLine(const std::vector<std::string>& args);

std::string helpText();

}  // namespace cli
