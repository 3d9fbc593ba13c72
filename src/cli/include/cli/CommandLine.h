#pragma once
// remessa-cli's arguments: the command, its file and its options.
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Command { Help, Version, Conferir, Enviar, Programar, Testar, Bloquear, Desbloquear, Bloqueados };

// What to do when the file looks like UTF-8; Ask only works on a terminal.
enum class Utf8Choice { Ask, Convert, Keep };

// Where the API password comes from: the file, standard input or a descriptor the caller
// opened; otherwise REMESSA_SENHA, then the terminal.
enum class PasswordSource { Usual, File, StandardInput, Descriptor };

struct Options {
    Command command = Command::Help;
    std::optional<Command> helpFor;  // Help: the command whose usage is asked for
    std::string file;
    bool json = false;
    std::optional<std::string> login;  // UTF-8, as given
    PasswordSource passwordSource = PasswordSource::Usual;
    std::optional<std::string> passwordFile;
    int passwordFd = -1;
    std::optional<std::string> logFile;
    std::vector<std::string> rows;          // --linha texts, in order
    bool ask = false;                       // --perguntar
    bool sendAnyway = false;                // --enviar-mesmo-assim
    bool sendAgain = false;                 // --enviar-de-novo
    bool outsideHours = false;              // --fora-do-horario
    std::vector<std::string> phones;        // bloquear, desbloquear; bloqueados' one number
    std::optional<std::string> importFile;  // bloquear --arquivo, "-" for standard input
    bool ignoreInvalid = false;             // bloquear --ignorar-invalidos
    std::string reason;                     // bloquear --motivo, UTF-8
    Utf8Choice utf8 = Utf8Choice::Ask;
    std::optional<std::string> configFile;  // --config, instead of the usual settings file
    bool quiet = false;                     // -q: no log lines, no progress
};

// A usage mistake: the message says what is wrong, in Portuguese. `command` names the
// command whose usage then helps, when it is known.
struct UsageError {
    std::string message;
    std::optional<Command> command = std::nullopt;
};

// Parses argv[1..]; UsageError on anything it cannot take. -h or --help anywhere before
// "--" asks for the usage of the command it follows, as git does.
Options parseCommandLine(const std::vector<std::string>& args);

// The command's name as typed ("enviar").
std::string commandName(Command command);

}  // namespace cli
