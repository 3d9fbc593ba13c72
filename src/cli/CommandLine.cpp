/*
 * Turns the argument list into Options, or throws UsageError at the first fault found. The first
 * word picks the command, and that choice decides which options the loop accepts, mostly through
 * isSend() and connects(). Opt-out commands leave early for a parser of their own. What is
 * required is checked only after the loop, so the file and the options may come in any order after
 * the command. Option values, schedule rows among them, are stored as text without being
 * interpreted.
 */
#include "cli/CommandLine.h"

#include <map>

#include "cli/OptOutCommands.h"

namespace cli {

namespace {

const std::map<std::string, Command> kCommands{
    {"conferir", Command::Conferir},    {"enviar", Command::Enviar},     {"programar", Command::Programar},
    {"testar", Command::Testar},        {"bloquear", Command::Bloquear}, {"desbloquear", Command::Desbloquear},
    {"bloqueados", Command::Bloqueados}};

bool isSend(Command c) {
    return c == Command::Enviar || c == Command::Programar;
}
// The commands that log in to the message store.
bool connects(Command c) {
    return isSend(c) || c == Command::Testar;
}

[[noreturn]] void fail(const std::string& message) {
    throw UsageError{message};
}

}  // namespace

Options parseCommandLine(const std::vector<std::string>& args) {
    Options options;
    if (args.empty()) fail("falta o comando");
    const std::string& first = args.front();
    // A fresh Options is the request for help, so it is returned untouched.
    if (first == "--help" || first == "-h" || first == "ajuda") return options;
    if (first == "--version") {
        options.command = Command::Version;
        return options;
    }
    const auto command = kCommands.find(first);
    if (command == kCommands.end()) fail("comando desconhecido: " + first);
    options.command = command->second;
    // Must come before the loop, which would reject a second TELEFONE as a second file.
    if (isOptOutCommand(options.command)) return parseOptOutArguments(options, args);

    bool optionsEnded = false;
    bool haveFile = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        // -q is spelled out before the next test, which would take it for a file name because it
        // lacks "--". Under conferir, and after "--", it does stay a file name.
        if (arg == "-q" && !optionsEnded && connects(options.command)) arg = "--quiet";
        if (optionsEnded || arg.size() < 2 || !arg.starts_with("--")) {
            if (options.command == Command::Testar) fail("testar não leva ARQUIVO: " + arg);
            if (haveFile) fail("mais de um arquivo: " + arg);
            options.file = arg;
            haveFile = true;
            continue;
        }
        if (arg == "--") {
            // From here on even "--json" is a file name, so a file whose name starts with dashes
            // can be given.
            optionsEnded = true;
            continue;
        }
        // Stays unset for "--login" but holds an empty string for "--login=": the first takes the
        // next argument, the second an empty value. The cut is at the first '=', so "--login=a=b"
        // gives "a=b".
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Takes the text after '=' or else the next argument, and moves the loop's i past it so it
        // is not read again as a file or option. That argument is taken whatever it looks like:
        // "--login --quiet" makes "--quiet" the login. Call it once, and only in a branch that
        // wants a value.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) fail("falta o valor de " + arg);
            return args[++i];
        };
        // Rejects "--json=1", whose value would otherwise be dropped without a word.
        auto flag = [&] {
            if (inlineValue) fail(arg + " não leva valor");
        };
        if (arg == "--help") {
            // Drops what was gathered so far, command included, but a fault in an earlier argument
            // has already thrown.
            options = Options{};
            return options;
        }
        // Refused by name, so nobody leaves a password in a shell history.
        if (arg == "--senha") fail("a senha nunca vem da linha de comando: use --senha-arquivo ou REMESSA_SENHA");
        // Each test pairs the option with its commands, so a known option under the wrong command,
        // such as --json with enviar, falls to the last branch and is reported as unknown.
        if (arg == "--json" && options.command == Command::Conferir) {
            flag();
            options.json = true;
        } else if (arg == "--login" && connects(options.command)) {
            options.login = value();
        } else if (arg == "--senha-arquivo" && connects(options.command)) {
            options.passwordFile = value();
        } else if (arg == "--log" && connects(options.command)) {
            options.logFile = value();
        } else if (arg == "--config" && connects(options.command)) {
            options.configFile = value();
        } else if (arg == "--quiet" && connects(options.command)) {
            flag();
            options.quiet = true;
        } else if (arg == "--converter" && isSend(options.command)) {
            flag();
            // Convert and Keep share one field, so when both options are given the last one wins.
            options.utf8 = Utf8Choice::Convert;
        } else if (arg == "--nao-converter" && isSend(options.command)) {
            flag();
            options.utf8 = Utf8Choice::Keep;
        } else if (arg == "--enviar-mesmo-assim" && isSend(options.command)) {
            flag();
            options.sendAnyway = true;
        } else if (arg == "--fora-do-horario" && isSend(options.command)) {
            flag();
            options.outsideHours = true;
        } else if (arg == "--linha" && options.command == Command::Programar) {
            // Rows add up in the order given, while a repeated --login replaces the earlier one.
            options.rows.push_back(value());
        } else if (arg == "--perguntar" && options.command == Command::Programar) {
            flag();
            options.ask = true;
        } else {
            fail("opção desconhecida para " + first + ": " + arg);
        }
    }
    // testar refuses a file inside the loop, so it is the one command here that may go without.
    if (!haveFile && options.command != Command::Testar) fail("falta o ARQUIVO");
    if (connects(options.command) && !options.login) fail("falta --login LOGIN");
    if (options.command == Command::Programar && options.rows.empty())
        fail("falta ao menos uma --linha QTD,DD/MM/AAAA,HH:MM");
    return options;
}

// A raw string, printed as it stands: it starts right after the parenthesis to avoid a blank first
// line, and a closing parenthesis followed by a double quote would end it early. Commands, options
// and exit codes are repeated here by hand, so a change in parseCommandLine() or checkExitCode()
// needs one here too.
std::string helpText() {
    return R"(Uso: remessa-cli COMANDO [ARQUIVO] [OPÇÕES]

Confere e envia um arquivo de remessa pelo terminal, com as mesmas regras,
instruções e registro de atividades da janela. ARQUIVO - é a entrada padrão;
a entrada padrão, um pipe ou outro arquivo que não seja comum é copiado
inteiro para um arquivo temporário privado antes de ser lido.

Comandos:
  conferir ARQUIVO [--json]
      Confere o arquivo sem conectar a nada: leiaute, modelo, destinatários,
      codificação, telefones, marcadores e tamanho das mensagens.
      Saída: 0 sem achados, 1 com avisos, 2 com problemas que impedem o envio.
      --json               um objeto JSON para scripts, em vez do texto

  enviar ARQUIVO --login LOGIN [OPÇÕES DE ENVIO]
      Envio instantâneo: todas as mensagens de uma vez, em lotes de 100 linhas.

  programar ARQUIVO --login LOGIN --linha QTD,DD/MM/AAAA,HH:MM [--linha ...]
      Envio programado: as mensagens em ordem, distribuídas pelas linhas da
      programação na ordem dada. A soma das quantidades deve ser o número de
      destinatários do arquivo.
      --perguntar          pede confirmação antes de enviar (sem ela, envia)

  testar --login LOGIN [OPÇÕES DE CONEXÃO]
      Conecta, identifica o usuário da API e desconecta, sem enviar nada.
      Saída: 0 usuário identificado; 2 sem conexão ou usuário não encontrado.

Opções de conexão (enviar, programar e testar):
  --login LOGIN            login do usuário da API
  --senha-arquivo ARQ      lê a senha da primeira linha de ARQ, que só o dono
                           pode ler (chmod 600 ARQ)
  --config ARQ             lê as configurações de conexão de ARQ, que só o
                           dono pode ler ou alterar (chmod 600 ARQ)
  --log ARQ                acrescenta o registro de atividades a ARQ em vez de
                           mostrá-lo na saída padrão
  -q, --quiet              nada do registro de atividades na saída padrão nem
                           barra de progresso; mensagens e erros continuam na
                           saída de erros

Opções de envio (enviar e programar):
  --converter              arquivo em UTF-8: converte para Windows-1252
  --nao-converter          arquivo em UTF-8: envia os bytes como estão
                           (sem uma das duas, pergunta no terminal; fora dele,
                           não envia)
  --enviar-mesmo-assim     envia um arquivo com CR isolado numa linha de
                           destinatário, Ctrl-Z antes do fim ou bytes NUL
                           (sem ela, um arquivo assim não é enviado)
  --fora-do-horario        envia fora do horário de envio das configurações
                           (envio.Horario, envio.Dias); sem ela, não envia

Lista de bloqueio ($XDG_DATA_HOME/remessa/bloqueados.txt):
  bloquear TELEFONE...     põe os telefones na lista: nenhum envio chega a eles
  desbloquear TELEFONE...  tira os telefones da lista
  bloqueados               mostra a lista

A senha do usuário da API nunca vem da linha de comando: vem de
--senha-arquivo, da variável de ambiente REMESSA_SENHA ou, num terminal, é
pedida sem eco. Sem --config, as configurações de conexão são as mesmas da
janela ($XDG_CONFIG_HOME/remessa/remessa.conf).

Saída de enviar e programar: 0 todos os destinatários gravados (fora os da
lista de bloqueio); 1 algum não gravado ou incerto; 2 nada pôde ser enviado
(conexão, usuário da API, configurações, arquivo, programação, horário de
envio, lista de bloqueio ou opções). Interrompido por Ctrl-C,
SIGTERM ou SIGHUP: o lote em andamento termina, nada mais é enviado, o
relatório de entrega é gravado e a saída é 128 + o número do sinal.

Outras opções:
  --help                   mostra esta ajuda
  --version                mostra a versão
)";
}

}  // namespace cli
