#include "cli/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace cli {

namespace {

struct CommandWord {
    std::string_view name;
    Command command;
};

constexpr std::array<CommandWord, 7> kCommands{{{"conferir", Command::Conferir},
                                                {"enviar", Command::Enviar},
                                                {"programar", Command::Programar},
                                                {"testar", Command::Testar},
                                                {"bloquear", Command::Bloquear},
                                                {"desbloquear", Command::Desbloquear},
                                                {"bloqueados", Command::Bloqueados}}};

// Commands as bits, so each option names the commands that take it.
using CommandSet = unsigned;
constexpr CommandSet bit(Command c) {
    return 1u << static_cast<unsigned>(c);
}
constexpr CommandSet kSends = bit(Command::Enviar) | bit(Command::Programar);
constexpr CommandSet kConnecting = kSends | bit(Command::Testar);
constexpr CommandSet kEvery = kConnecting | bit(Command::Conferir) | bit(Command::Bloquear) |
                              bit(Command::Desbloquear) | bit(Command::Bloqueados);

struct OptionRule {
    std::string_view name;
    std::string_view shortName;
    bool takesValue;
    bool global;  // may come before the command too
    CommandSet commands;
    void (*apply)(Options&, const std::string&);
};

[[noreturn]] void fail(const std::string& message, std::optional<Command> command = std::nullopt) {
    throw UsageError{message, command};
}

int descriptorNumber(const std::string& text) {
    int fd = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    if (error != std::errc{} || end != text.data() + text.size() || fd < 0)
        fail("--senha-fd leva o número de um descritor aberto: " + text);
    // The standard streams stay the log's and the messages'; the batch may come on 0.
    if (fd <= 2) fail("--senha-fd " + text + ": use um descritor a partir de 3 (a entrada padrão é --senha-stdin)");
    return fd;
}

void setPasswordSource(Options& o, PasswordSource source) {
    // Two sources would leave the reader to guess which one was meant.
    if (o.passwordSource != PasswordSource::Usual && o.passwordSource != source)
        fail("use só uma de --senha-arquivo, --senha-stdin e --senha-fd");
    o.passwordSource = source;
}

const std::array<OptionRule, 21> kOptions{{
    {"--json", "", false, false, bit(Command::Conferir) | bit(Command::Bloqueados),
     [](Options& o, const std::string&) { o.json = true; }},
    {"--login", "", true, false, kConnecting, [](Options& o, const std::string& v) { o.login = v; }},
    {"--senha-arquivo", "", true, false, kConnecting,
     [](Options& o, const std::string& v) {
         setPasswordSource(o, PasswordSource::File);
         o.passwordFile = v;
     }},
    {"--senha-stdin", "", false, false, kConnecting,
     [](Options& o, const std::string&) { setPasswordSource(o, PasswordSource::StandardInput); }},
    {"--senha-fd", "", true, false, kConnecting,
     [](Options& o, const std::string& v) {
         setPasswordSource(o, PasswordSource::Descriptor);
         o.passwordFd = descriptorNumber(v);
     }},
    {"--log", "", true, false, kConnecting, [](Options& o, const std::string& v) { o.logFile = v; }},
    {"--config", "", true, true, kConnecting, [](Options& o, const std::string& v) { o.configFile = v; }},
    {"--quiet", "-q", false, true, kEvery, [](Options& o, const std::string&) { o.quiet = true; }},
    {"--converter", "", false, false, kSends, [](Options& o, const std::string&) { o.utf8 = Utf8Choice::Convert; }},
    {"--nao-converter", "", false, false, kSends, [](Options& o, const std::string&) { o.utf8 = Utf8Choice::Keep; }},
    {"--enviar-mesmo-assim", "", false, false, kSends, [](Options& o, const std::string&) { o.sendAnyway = true; }},
    {"--enviar-de-novo", "", false, false, kSends, [](Options& o, const std::string&) { o.sendAgain = true; }},
    {"--fora-do-horario", "", false, false, kSends, [](Options& o, const std::string&) { o.outsideHours = true; }},
    {"--linha", "", true, false, bit(Command::Programar),
     [](Options& o, const std::string& v) { o.rows.push_back(v); }},
    {"--perguntar", "", false, false, bit(Command::Programar), [](Options& o, const std::string&) { o.ask = true; }},
    {"--arquivo", "", true, false, bit(Command::Bloquear), [](Options& o, const std::string& v) { o.importFile = v; }},
    {"--ignorar-invalidos", "", false, false, bit(Command::Bloquear),
     [](Options& o, const std::string&) { o.ignoreInvalid = true; }},
    {"--motivo", "", true, false, bit(Command::Bloquear), [](Options& o, const std::string& v) { o.reason = v; }},
    // Kept out of the table's reach below: refused by name, so no password sits in a shell history.
    {"--senha", "", true, false, 0, nullptr},
    {"--help", "-h", false, true, 0, nullptr},
    {"--version", "", false, true, 0, nullptr},
}};

const OptionRule* ruleFor(std::string_view name) {
    for (const auto& rule : kOptions)
        if (rule.name == name || (!rule.shortName.empty() && rule.shortName == name)) return &rule;
    return nullptr;
}

std::optional<Command> commandNamed(std::string_view word) {
    for (const auto& c : kCommands)
        if (c.name == word) return c.command;
    return std::nullopt;
}

bool isHelp(std::string_view arg) {
    return arg == "-h" || arg == "--help";
}
// "-" alone is standard input, not an option.
bool looksLikeOption(std::string_view arg) {
    return arg.size() >= 2 && arg.front() == '-';
}

// An option's name and, for --name=value, its value.
struct Split {
    std::string name;
    std::optional<std::string> value;
};
Split split(const std::string& arg) {
    if (!arg.starts_with("--")) return {arg, std::nullopt};
    const auto eq = arg.find('=');
    if (eq == std::string::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

void refuseSenha(const std::string& name) {
    if (name == "--senha")
        fail("a senha nunca vem da linha de comando: use --senha-arquivo, --senha-stdin, --senha-fd ou REMESSA_SENHA");
}

// Takes args[i] as an option for `command` (nullopt: before the command); moves i past its value.
void applyOption(Options& options, const std::vector<std::string>& args, std::size_t& i,
                 std::optional<Command> command) {
    const Split arg = split(args[i]);
    refuseSenha(arg.name);
    const OptionRule* rule = ruleFor(arg.name);
    const bool allowed =
        rule != nullptr && rule->apply != nullptr && (command ? (rule->commands & bit(*command)) != 0 : rule->global);
    if (!allowed) {
        if (!command) fail("opção desconhecida antes do comando: " + arg.name);
        fail("opção desconhecida para " + commandName(*command) + ": " + arg.name, command);
    }
    std::string value;
    if (rule->takesValue) {
        if (arg.value) value = *arg.value;
        else if (i + 1 < args.size()) value = args[++i];
        else fail("falta o valor de " + arg.name, command);
    } else if (arg.value) {
        fail(arg.name + " não leva valor", command);
    }
    rule->apply(options, value);
}

void checkComplete(const Options& o) {
    const Command c = o.command;
    if (o.configFile && (kConnecting & bit(c)) == 0) fail("--config não vale para " + commandName(c), c);
    const bool takesFile = c == Command::Conferir || (kSends & bit(c)) != 0;
    if (takesFile && o.file.empty()) fail("falta o ARQUIVO", c);
    if ((kConnecting & bit(c)) != 0 && !o.login) fail("falta --login LOGIN", c);
    if (c == Command::Programar && o.rows.empty()) fail("falta ao menos uma --linha QTD,DD/MM/AAAA,HH:MM", c);
    if ((c == Command::Bloquear && !o.importFile && o.phones.empty()) ||
        (c == Command::Desbloquear && o.phones.empty()))
        fail("falta ao menos um TELEFONE", c);
    // One standard input cannot carry both the batch and the password.
    if (o.passwordSource == PasswordSource::StandardInput && o.file == "-")
        fail("--senha-stdin não vale com o ARQUIVO - (a entrada padrão é a remessa)", c);
}

void takeOperand(Options& o, const std::string& arg) {
    switch (o.command) {
        case Command::Testar: fail("testar não leva ARQUIVO: " + arg, o.command);
        case Command::Bloquear:
        case Command::Desbloquear: o.phones.push_back(arg); return;
        case Command::Bloqueados:
            if (!o.phones.empty()) fail("bloqueados leva no máximo um TELEFONE: " + arg, o.command);
            o.phones.push_back(arg);
            return;
        default:
            if (!o.file.empty()) fail("mais de um arquivo: " + arg, o.command);
            o.file = arg;
    }
}

}  // namespace

std::string commandName(Command command) {
    for (const auto& c : kCommands)
        if (c.command == command) return std::string(c.name);
    return "remessa-cli";
}

Options parseCommandLine(const std::vector<std::string>& args) {
    Options options;
    std::size_t i = 0;
    // Global options before the command.
    for (; i < args.size() && looksLikeOption(args[i]); ++i) {
        const std::string name = split(args[i]).name;
        if (isHelp(name)) return options;
        if (name == "--version") {
            options.command = Command::Version;
            return options;
        }
        if (name == "--") {
            ++i;
            break;
        }
        applyOption(options, args, i, std::nullopt);
    }
    if (i >= args.size()) fail("falta o comando");
    const std::string& word = args[i++];
    if (word == "help" || word == "ajuda") {
        if (i < args.size()) {
            options.helpFor = commandNamed(args[i]);
            if (!options.helpFor) fail("comando desconhecido: " + args[i]);
        }
        return options;
    }
    const auto command = commandNamed(word);
    if (!command) fail("comando desconhecido: " + word);

    // -h anywhere before "--" wins over whatever else is wrong, as in git.
    for (std::size_t j = i; j < args.size() && args[j] != "--"; ++j) {
        if (isHelp(args[j])) {
            options = Options{};
            options.helpFor = command;
            return options;
        }
    }
    options.command = *command;
    bool optionsEnded = false;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && looksLikeOption(arg)) {
            applyOption(options, args, i, command);
        } else {
            takeOperand(options, arg);
        }
    }
    checkComplete(options);
    return options;
}

}  // namespace cli
