#include "cli/CommandHelp.h"

#include "common/Files.h"
#include "common/PlaceNames.h"

namespace cli {

namespace {

std::string connectionOptions() {
    return R"(Opções de conexão:
  --login LOGIN            login do usuário da API
  --senha-arquivo ARQ      lê a senha da primeira linha de ARQ, que só o dono
                           pode ler ()" +
           common::ownerOnlyFix("ARQ") + R"()
  --senha-stdin            lê a senha da primeira linha da entrada padrão
                           (não vale com ARQUIVO -)
  --senha-fd N             lê a senha da primeira linha do descritor N (de 3
                           em diante), aberto por quem chama, por exemplo o
                           pipe de um cofre de senhas
  --config ARQ             lê as configurações de conexão de ARQ, que só o
                           dono pode ler ou alterar, em vez de
                           )" +
           common::placeNames().settingsFile + R"(
  --log ARQ                acrescenta o registro de atividades a ARQ em vez de
                           mostrá-lo na saída padrão

A senha nunca vem da linha de comando: sem uma das três opções de senha, vem
da variável REMESSA_SENHA ou, num terminal, é pedida sem eco.
)";
}

std::string sendOptions() {
    return R"(
Opções de envio:
  --converter              arquivo em UTF-8: converte para Windows-1252
  --nao-converter          arquivo em UTF-8: envia os bytes como estão
                           (sem uma das duas, pergunta no terminal; fora dele,
                           não envia)
  --enviar-mesmo-assim     envia um arquivo com CR isolado numa linha de
                           destinatário, Ctrl-Z antes do fim ou bytes NUL
                           (sem ela, um arquivo assim não é enviado)
  --enviar-de-novo         envia um arquivo cujo conteúdo já foi enviado, com
                           algum destinatário gravado, segundo os relatórios de
                           entrega (sem ela, um arquivo assim não é enviado)
  --fora-do-horario        envia fora do horário de envio das configurações
                           (envio.Horario, envio.Dias); sem ela, não envia

Saída: 0 todos os destinatários gravados (fora os da lista de bloqueio);
1 algum não gravado ou incerto; 2 nada pôde ser enviado (conexão, usuário da
API, configurações, arquivo, programação, horário de envio, lista de bloqueio
ou opções); 128 + o número do sinal quando Ctrl-C, SIGTERM ou SIGHUP o parou
(o lote em andamento termina, nada mais é enviado e o relatório de entrega é
gravado).
)";
}

constexpr const char* kQuiet = R"(
  -q, --quiet              sem linhas do registro de atividades nem barra de
                           progresso; as falhas vão sempre para a saída de erros
)";

std::string conferirHelp() {
    return std::string(R"(Uso: remessa-cli conferir ARQUIVO [--json] [-q]

Confere o arquivo sem conectar a nada: leiaute, modelo, destinatários,
codificação, telefones, marcadores e tamanho das mensagens, e conta os
destinatários da lista de bloqueio. ARQUIVO - é a entrada padrão.

  --json                   um objeto JSON para scripts, em vez do texto)") +
           kQuiet + R"(
Saída: 0 sem achados, 1 com avisos, 2 com problemas que impedem o envio ou
quando o arquivo não pode ser lido.
)";
}

std::string enviarHelp() {
    return R"(Uso: remessa-cli enviar ARQUIVO --login LOGIN [OPÇÕES]

Envio instantâneo: todas as mensagens de uma vez, em lotes de 100 linhas.
ARQUIVO - é a entrada padrão; a entrada padrão, um pipe ou outro arquivo que
não seja comum é copiado inteiro, antes de ser lido, para uma pasta privada
dentro da pasta dos relatórios de entrega.

)" + connectionOptions() +
           kQuiet + sendOptions();
}

std::string programarHelp() {
    return R"(Uso: remessa-cli programar ARQUIVO --login LOGIN --linha QTD,DD/MM/AAAA,HH:MM
                           [--linha ...] [--perguntar] [OPÇÕES]

Envio programado: as mensagens em ordem, distribuídas pelas linhas da
programação na ordem dada. A soma das quantidades deve ser o número de
destinatários do arquivo.

  --linha QTD,DD/MM/AAAA,HH:MM
                           uma linha da programação; repetível, na ordem dada
  --perguntar              pede confirmação antes de enviar (sem ela, envia)

)" + connectionOptions() +
           kQuiet + sendOptions();
}

std::string testarHelp() {
    return R"(Uso: remessa-cli testar --login LOGIN [OPÇÕES]

Conecta, identifica o usuário da API e desconecta, sem enviar nada.

)" + connectionOptions() +
           kQuiet + R"(
Saída: 0 usuário identificado; 2 sem conexão ou usuário não encontrado.
)";
}

std::string listPlace() {
    return "A lista de bloqueio é " + common::placeNames().optOutFile + ", e cada mudança fica\nregistrada em " +
           common::placeNames().dataFolder + common::placeNames().separator + "bloqueados.historico.\n";
}

std::string bloquearHelp() {
    return R"(Uso: remessa-cli bloquear TELEFONE... [--motivo TEXTO]
     remessa-cli bloquear --arquivo ARQ [--ignorar-invalidos] [--motivo TEXTO]

Põe os telefones na lista de bloqueio, com a data de hoje e o motivo: nenhum
envio chega a eles. Um telefone tem de 10 a 13 dígitos; um já na lista, com
ou sem o 55, fica como está.

  --arquivo ARQ            lê os telefones de ARQ, um por linha (- é a entrada
                           padrão); com uma linha inválida, lista as inválidas
                           e não muda nada
  --ignorar-invalidos      com --arquivo: pula as linhas inválidas e põe as
                           outras
  --motivo TEXTO           o motivo, guardado com cada telefone (por exemplo
                           "pediu SAIR"))" +
           std::string(kQuiet) + "\n" + listPlace() + R"(
Saída: 0 feito; 2 quando um telefone não é válido ou a lista não pode ser lida
ou escrita (nada muda).
)";
}

std::string desbloquearHelp() {
    return R"(Uso: remessa-cli desbloquear TELEFONE...

Tira os telefones da lista de bloqueio; o histórico guarda que estiveram nela.
)" + std::string(kQuiet) +
           "\n" + listPlace() + R"(
Saída: 0 feito; 2 quando um telefone não é válido ou a lista não pode ser lida
ou escrita (nada muda).
)";
}

std::string bloqueadosHelp() {
    return R"(Uso: remessa-cli bloqueados [TELEFONE] [--json]

Sem TELEFONE, mostra os telefones da lista de bloqueio, um por linha. Com ele,
diz se está na lista, com a data e o motivo.

  --json                   um objeto JSON para scripts, em vez do texto)" +
           std::string(kQuiet) + "\n" + listPlace() + R"(
Saída: 0 feito (com TELEFONE: está na lista); 1 com TELEFONE: não está na
lista; 2 quando a lista não pode ser lida.
)";
}

std::string overview() {
    return R"(Uso: remessa-cli [-q] [--config ARQ] COMANDO [ARGUMENTOS] [OPÇÕES]

Confere e envia um arquivo de remessa pelo terminal, com as mesmas regras,
instruções e registro de atividades da janela.

Comandos:
  conferir ARQUIVO         confere o arquivo sem conectar a nada
  enviar ARQUIVO           envio instantâneo: todas as mensagens de uma vez
  programar ARQUIVO        envio programado, pelas linhas de --linha
  testar                   conecta e identifica o usuário da API, sem enviar
  bloquear TELEFONE...     põe telefones na lista de bloqueio
  desbloquear TELEFONE...  tira telefones da lista de bloqueio
  bloqueados [TELEFONE]    mostra a lista, ou diz se um telefone está nela
  help [COMANDO]           mostra esta ajuda, ou a de um comando

Opções gerais (antes ou depois do comando):
  -q, --quiet              sem linhas do registro de atividades nem barra de
                           progresso; as falhas vão sempre para a saída de erros
  --config ARQ             enviar, programar e testar: as configurações de
                           conexão de ARQ em vez de
                           )" +
           common::placeNames().settingsFile + R"(
  -h, --help               mostra a ajuda (depois de um comando, a dele)
  --version                mostra a versão

O registro de atividades (ou o JSON) vai para a saída padrão; mensagens, erros
e a barra de progresso vão para a saída de erros.

Use "remessa-cli help COMANDO" ou "remessa-cli COMANDO --help" para as opções
de cada comando.
)";
}

}  // namespace

std::string helpText(std::optional<Command> command) {
    if (!command) return overview();
    switch (*command) {
        case Command::Conferir: return conferirHelp();
        case Command::Enviar: return enviarHelp();
        case Command::Programar: return programarHelp();
        case Command::Testar: return testarHelp();
        case Command::Bloquear: return bloquearHelp();
        case Command::Desbloquear: return desbloquearHelp();
        case Command::Bloqueados: return bloqueadosHelp();
        case Command::Help:
        case Command::Version: break;
    }
    return overview();
}

}  // namespace cli
