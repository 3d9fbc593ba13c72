// remessa-cli fed as scripts feed it: standard input and pipes, a settings file of
// its own, --quiet, the connection test, and conferir --json's shape on success and
// on error.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "CliRun.h"
#include "DesignTexts.h"
#include "InstantFixture.h"

namespace {

using cli_e2e::CliRun;
using testing_support::SimulatedStore;

// Passed as --login wherever a test needs the simulated store to recognise the API user.
const QString kLogin = QString::fromLatin1(SimulatedStore::kCelular);

// Keeps the order of the calls and any repeats, so one comparison with a batch's expected pairs
// catches a lost, doubled, reordered or altered message.
std::vector<std::pair<std::string, std::string>> stored(const CliRun& cli) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& call : cli.calls()) out.emplace_back(call.phone, call.message);
    return out;
}

// Puts the file in the run's own configuration folder and returns its path, or an empty string
// when it cannot be opened. The bytes go out without text mode, so CR LF stays as given, and
// QFile's destructor flushes and closes the file before a command reads it.
QString writeFile(const CliRun& cli, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(cli.config.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

// Names only, without the folder. A folder that does not exist gives an empty list, so a run that
// wrote no report passes the isEmpty() checks either way.
QStringList reports(const CliRun& cli) {
    return QDir(cli.entregasFolder()).entryList({QStringLiteral("*.csv")}, QDir::Files);
}

// Text that is not exactly one JSON object only warns here and comes back as an empty object; the
// test then fails on its comparison of keys or values. The parser refuses anything but white space
// after the object, so a stray log line on standard output shows up too.
QJsonObject jsonOf(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning("not one JSON object: %s", qPrintable(text));
    return document.object();
}

// A set, so that the order of the keys does not matter. Only the object's own level is covered:
// nested objects such as "mensagens" and "erro" need a call of their own.
QSet<QString> keysOf(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Each test function builds its own CliRun, so counts of calls and reports
// start afresh for each test and each row, but add up over the runs within one.
class CliInputE2eTest : public QObject {
    Q_OBJECT

private slots:
    // Piped in, a file is checked as it is checked from the disk.
    void conferirReadsStandardInput() {
        CliRun cli;
        // The number counts lines, not recipients: the first two lines carry the layout and the
        // model, so 30 lines give the 28 recipients checked below.
        const auto batch = instant_e2e::generateBatch(30);
        const QString path = writeFile(cli, QStringLiteral("remessa.txt"), batch.bytes);
        // The run from disk is the reference: the piped runs are compared with it instead of with
        // a copy of the whole report written out here.
        const auto fromDisk = cli.run({QStringLiteral("conferir"), path});
        for (const QString& name : {QStringLiteral("-"), QStringLiteral("/dev/stdin")}) {
            const auto piped = cli.run({QStringLiteral("conferir"), name}, batch.bytes);
            QCOMPARE(piped.exitCode, fromDisk.exitCode);
            // section() from 1 drops the first line, the one that names the input and so must
            // differ; everything after it has to match the report made from disk.
            QCOMPARE(piped.out.section(QLatin1Char('\n'), 1), fromDisk.out.section(QLatin1Char('\n'), 1));
            QCOMPARE(piped.out.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Arquivo : ") + name);
            QVERIFY(piped.out.contains(QStringLiteral("Destinatários : 28 linha(s)")));
        }
        // Nothing piped in: no recipient, said at once.
        const auto empty = cli.run({QStringLiteral("conferir"), QStringLiteral("-")});
        // Input without a single recipient is an error (2), not a warning (1).
        QCOMPARE(empty.exitCode, 2);
        QVERIFY(empty.out.contains(QStringLiteral("nenhuma linha de destinatário")));
    }

    // The whole file reaches the store once, and the report is named after standard input.
    void enviarReadsStandardInput() {
        CliRun cli;
        const auto batch = instant_e2e::generateBatch(250);
        const auto result =
            cli.run({QStringLiteral("enviar"), QStringLiteral("-"), QStringLiteral("--login"), kLogin}, batch.bytes);
        QCOMPARE(result.exitCode, 0);
        // Compares all 248 pairs of phone and message in order, which a mere count would not do.
        QCOMPARE(stored(cli), batch.expected);
        const QStringList written = reports(cli);
        QCOMPARE(written.size(), 1);
        // Only the end of the name is fixed by the test; what stands in front of it is left open.
        QVERIFY2(written[0].endsWith(QStringLiteral("-stdin.csv")), qPrintable(written[0]));
        QVERIFY(result.out.contains(QStringLiteral("Abrindo arquivo : ")));
        QVERIFY(result.err.contains(design_texts::kInstantDone + QStringLiteral("248 registros")));
    }

    // A named pipe whose writer comes late: read once, to its end, never waited on twice.
    void sendsFromANamedPipe_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("enviar") << "enviar";
        QTest::newRow("programar") << "programar";
        QTest::newRow("conferir") << "conferir";
    }

    // Runs once for each command. A FIFO's bytes can be read only once, so a command that opened
    // its input a second time would find nothing there or wait for a writer that never comes.
    void sendsFromANamedPipe() {
        QFETCH(QString, command);
        CliRun cli;
        const auto batch = instant_e2e::generateBatch(120);
        const QString pipe = QDir(cli.config.path()).filePath(QStringLiteral("lote.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // The writer needs its own thread because opening a FIFO blocks until the other end is
        // opened as well. The 300 ms pause makes it likely that the command is already waiting
        // when the writer arrives; closing the descriptor is what gives the reader its end of
        // file.
        std::thread producer([&] {
            QThread::msleep(300);
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
            (void)!::write(fd, batch.bytes.constData(), std::size_t(batch.bytes.size()));
            ::close(fd);
        });
        QStringList args{command, pipe};
        if (command != QLatin1String("conferir")) args << QStringLiteral("--login") << kLogin;
        // 118 is the number of recipients in the 120-line batch, so the schedule's figure has to
        // follow if the size of the batch changes.
        if (command == QLatin1String("programar"))
            args << QStringLiteral("--linha") << QStringLiteral("118,25/12/2030,08:00");
        const auto result = cli.run(args);
        // Joined before the first check: a failing QVERIFY returns from the function, and
        // destroying a std::thread that is still joinable terminates the whole test program. The
        // thread also uses batch and pipe by reference, so both must outlive it.
        producer.join();
        // An exit code of -1 stands for a run that did not finish, which is how a command stuck on
        // the pipe would show.
        QVERIFY2(result.exitCode != -1, "did not end");
        if (command == QLatin1String("conferir")) {
            QCOMPARE(result.exitCode, 0);
            QVERIFY(result.out.contains(QStringLiteral("Destinatários : 118 linha(s)")));
            // conferir only checks the file; the stored calls and the report below concern the two
            // sending commands.
            return;
        }
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(int(cli.calls().size()), 118);
        QCOMPARE(reports(cli).size(), 1);
        QVERIFY(reports(cli)[0].endsWith(QStringLiteral("-lote.csv")));
        // The log names the pipe, not the private copy that is gone once the command ends.
        QVERIFY2(result.out.contains(QStringLiteral("> Abrindo arquivo : pipe ") + pipe + "\n"),
                 qPrintable(result.out));
    }

    // The batch file's errors in the window's Portuguese, from every command.
    void fileErrorsInPortuguese() {
        CliRun cli;
        // The name holds a non-ASCII letter on purpose: the path must come through the argument,
        // the message and standard error unchanged.
        const QString missing = QDir(cli.config.path()).filePath(QStringLiteral("março.txt"));
        const QString expected = QStringLiteral(
                                     "remessa-cli: Não foi possível abrir o arquivo \"%1\". Arquivo ou "
                                     "diretório inexistente.\n")
                                     .arg(missing);
        const auto check = cli.run({QStringLiteral("conferir"), missing});
        QCOMPARE(check.exitCode, 2);
        // The whole of standard error is compared, so a second message or a missing line end fails
        // as well.
        QCOMPARE(check.err, expected);
        const auto send = cli.run({QStringLiteral("enviar"), missing, QStringLiteral("--login"), kLogin});
        QCOMPARE(send.exitCode, 2);
        // enviar writes more than this one line, hence contains(), and its message is matched
        // against the absolute path.
        QVERIFY2(send.err.contains(QStringLiteral("Não foi possível abrir o arquivo \"%1\". Arquivo ou diretório "
                                                  "inexistente.")
                                       .arg(QDir(missing).absolutePath())),
                 qPrintable(send.err));
        // Guards against an untranslated English system text slipping into the message.
        QVERIFY(!send.err.contains(QStringLiteral("Cannot")));
    }

    // Every key the README documents, and no other; an error is an object too.
    void conferirJsonShape() {
        CliRun cli;
        const QString path = writeFile(cli, QStringLiteral("remessa.txt"),
                                       "L\r\nOla $par1$ $par4$\r\n11987654321;Ana\r\n11987654321;Bia;x;y;z;w;v\r\n");
        const auto ok = cli.run({QStringLiteral("conferir"), path, QStringLiteral("--json")});
        // Exit code 1 goes with "avisos": the file has findings, but it could be read and checked.
        QCOMPARE(ok.exitCode, 1);
        const QJsonObject object = jsonOf(ok.out);
        // Comparing whole sets fails on an added key as well as on a missing one, so a change to
        // the output has to be made here too.
        QCOMPARE(keysOf(object),
                 (QSet<QString>{"versao", "arquivo", "resultado", "leiaute", "modelo", "destinatarios",
                                "linhas_em_branco", "bloqueados_pela_lista", "linhas_bloqueadas", "codificacao", "bom",
                                "marcadores_usados", "marcadores_sem_campo", "mensagens", "achados"}));
        QCOMPARE(object.value("versao").toInt(), 1);
        QCOMPARE(object.value("arquivo").toString(), path);
        QCOMPARE(object.value("resultado").toString(), QStringLiteral("avisos"));
        QCOMPARE(object.value("destinatarios").toInt(), 2);
        QCOMPARE(object.value("codificacao").toString(), QStringLiteral("ascii"));
        QCOMPARE(object.value("marcadores_usados").toArray(), (QJsonArray{"$par1$", "$par4$"}));
        QCOMPARE(keysOf(object.value("mensagens").toObject()),
                 (QSet<QString>{"maior", "linha_da_maior", "acima_de_160", "gsm7", "ucs2", "partes_por_mensagem_max",
                                "partes_total", "partes_sao_estimativa"}));
        const QJsonArray findings = object.value("achados").toArray();
        QVERIFY(!findings.isEmpty());
        // Without this flag the loop would pass even if the duplicate were never reported, since
        // its checks run only when that finding turns up.
        bool duplicate = false;
        for (const auto& value : findings) {
            const QJsonObject f = value.toObject();
            QVERIFY(f.contains("codigo") && f.contains("gravidade") && f.contains("linha") && f.contains("texto"));
            QVERIFY(f.value("gravidade") == "aviso" || f.value("gravidade") == "bloqueio");
            if (f.value("codigo") == "telefone_repetido") {
                duplicate = true;
                QCOMPARE(f.value("primeira_linha").toInt(), 3);
                QCOMPARE(f.value("detalhe").toString(), QStringLiteral("11987654321"));
            }
        }
        QVERIFY2(duplicate, qPrintable(ok.out));

        const QString missing = QDir(cli.config.path()).filePath(QStringLiteral("nope.txt"));
        const auto error = cli.run({QStringLiteral("conferir"), missing, QStringLiteral("--json")});
        QCOMPARE(error.exitCode, 2);
        const QJsonObject failed = jsonOf(error.out);
        // An error keeps "versao", "arquivo" and "resultado" and puts "erro" in place of all the
        // counts, so a script can read "resultado" first and then decide which keys to expect.
        QCOMPARE(keysOf(failed), (QSet<QString>{"versao", "arquivo", "resultado", "erro"}));
        QCOMPARE(failed.value("versao").toInt(), 1);
        QCOMPARE(failed.value("arquivo").toString(), missing);
        QCOMPARE(failed.value("resultado").toString(), QStringLiteral("erro"));
        const QJsonObject why = failed.value("erro").toObject();
        QCOMPARE(keysOf(why), (QSet<QString>{"etapa", "texto"}));
        QCOMPARE(why.value("etapa").toString(), QStringLiteral("abrir"));
        QVERIFY(why.value("texto").toString().endsWith(QStringLiteral("Arquivo ou diretório inexistente.")));
        // With --json the error is told twice: as an object on standard output and as plain text
        // on standard error.
        QVERIFY(error.err.contains(QStringLiteral("Não foi possível abrir")));

        // A folder exists, unlike the missing file above, so it takes a different route to failure
        // and must still end in an error object with a text of its own.
        const QString folder = QDir(cli.config.path()).filePath(QStringLiteral("pasta"));
        QVERIFY(QDir().mkpath(folder));
        const QJsonObject notAFile =
            jsonOf(cli.run({QStringLiteral("conferir"), folder, QStringLiteral("--json")}).out);
        QCOMPARE(notAFile.value("resultado").toString(), QStringLiteral("erro"));
        QVERIFY(notAFile.value("erro").toObject().value("texto").toString().contains(QStringLiteral("É um diretório")));
    }

    void testarChecksTheConnectionAndTheUser_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("log");
        // Both rows expect the connected line first: a wrong API password fails the lookup of the
        // user, not the connection to the server.
        QTest::newRow("identified") << "" << 0
                                    << QStringList{design_texts::kConnected,
                                                   QString(design_texts::kIdentified) + SimulatedStore::kNome};
        QTest::newRow("wrong API password")
            << "wrong-password" << 2 << QStringList{design_texts::kConnected, design_texts::kUserNotFound};
    }

    // An empty fault leaves the environment as CliRun prepared it; the other row overrides only
    // the API password.
    void testarChecksTheConnectionAndTheUser() {
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(QStringList, log);
        CliRun cli;
        if (fault == QLatin1String("wrong-password"))
            cli.environment.insert(QStringLiteral("REMESSA_SENHA"), QStringLiteral("errada"));
        const auto result = cli.run({QStringLiteral("testar"), QStringLiteral("--login"), kLogin});
        QCOMPARE(result.exitCode, exitCode);
        // The full list of messages is compared, so an extra log line fails the test too.
        QCOMPARE(cli.logMessages(result.out), log);
        // The connection test must leave no trace: no message stored and no report written.
        QVERIFY(cli.calls().empty());
        QVERIFY(reports(cli).isEmpty());
        // Both streams are searched, because a password could leak through the log as well as
        // through an error message.
        QVERIFY(!(result.out + result.err).contains(QString::fromLatin1(SimulatedStore::kSenhaApi)));
    }

    void testarWithoutAServer() {
        CliRun cli;
        // Set before the run, so that the command's first attempt to connect already meets the
        // refusal.
        cli.sim->server.faults().refuseConnections(true);
        const auto result = cli.run({QStringLiteral("testar"), QStringLiteral("--login"), kLogin});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.out.contains(QStringLiteral("ERRO: banco nao conectou em 127.0.0.1")), qPrintable(result.out));
    }

    // A settings file elsewhere, under the same owner-only rule as the usual one.
    void configFromElsewhere() {
        CliRun cli;
        const QString usual = QDir(cli.config.path()).filePath(QStringLiteral("remessa/remessa.conf"));
        const QString elsewhere = QDir(cli.config.path()).filePath(QStringLiteral("homologacao.conf"));
        // Moved rather than copied: the usual place is then empty, and the runs that succeed can
        // only have read the file named by --config. A rename also keeps the file's owner-only
        // mode.
        QVERIFY(QFile::rename(usual, elsewhere));
        const QString path = writeFile(cli, QStringLiteral("remessa.txt"), instant_e2e::generateBatch(7).bytes);

        const auto without = cli.run({QStringLiteral("testar"), QStringLiteral("--login"), kLogin});
        QCOMPARE(without.exitCode, 2);
        QVERIFY(without.out.contains(QStringLiteral("arquivo de configuracao do banco nao encontrado")));

        const auto test = cli.run(
            {QStringLiteral("testar"), QStringLiteral("--login"), kLogin, QStringLiteral("--config"), elsewhere});
        QCOMPARE(test.exitCode, 0);
        // The option is given here as --config=path and above as two arguments; both spellings
        // have to work.
        const auto send = cli.run({QStringLiteral("enviar"), path, QStringLiteral("--login"), kLogin,
                                   QStringLiteral("--config=") + elsewhere});
        QCOMPARE(send.exitCode, 0);
        // Five recipients from the seven-line batch; the two testar runs before it add nothing.
        QCOMPARE(int(cli.calls().size()), 5);

        // Mode 0640 lets the group read the file, which is enough for loadSettingsFile to refuse
        // it before reading a byte.
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0640) == 0);
        const auto open = cli.run(
            {QStringLiteral("testar"), QStringLiteral("--login"), kLogin, QStringLiteral("--config"), elsewhere});
        QCOMPARE(open.exitCode, 2);
        QVERIFY2(open.out.contains(QStringLiteral("ERRO: o arquivo de configuracao %1 pode ser lido ou alterado por "
                                                  "outros usuarios")
                                       .arg(elsewhere)),
                 qPrintable(open.out));
        QCOMPARE(int(cli.calls().size()), 5);
    }

    // --quiet: nothing on standard output; the box, the report and the exit code as ever.
    void quietSends() {
        CliRun cli;
        const QString path = writeFile(cli, QStringLiteral("remessa.txt"), instant_e2e::generateBatch(7).bytes);
        // Both spellings run against the same CliRun, so the totals after the loop cover two
        // sends.
        for (const QString& quiet : {QStringLiteral("-q"), QStringLiteral("--quiet")}) {
            // The same file twice: the second send goes only when told to.
            const auto result = cli.run({QStringLiteral("enviar"), path, QStringLiteral("--login"), kLogin, quiet,
                                         QStringLiteral("--enviar-de-novo")});
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(result.out, QString());
            // An exact match: the closing message is all that a successful quiet send may write to
            // standard error.
            QCOMPARE(result.err, QStringLiteral("Foram gravados 5 registros\n"));
        }
        // Two sends of five recipients each, with one report for each send.
        QCOMPARE(int(cli.calls().size()), 10);
        QCOMPARE(reports(cli).size(), 2);
        // Errors still reach standard error.
        cli.environment.insert(QStringLiteral("REMESSA_SENHA"), QStringLiteral("errada"));
        const auto refused =
            cli.run({QStringLiteral("testar"), QStringLiteral("--login"), kLogin, QStringLiteral("-q")});
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(refused.out, QString());
    }

    // Into a pipe or a file the texts stay UTF-8 whatever the locale.
    void pipesKeepUtf8UnderAnyLocale() {
        CliRun cli;
        // LC_ALL overrides every other locale variable, so the command really runs in the plain C
        // locale.
        cli.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        const QString path = writeFile(cli, QStringLiteral("remessa.txt"), "L\r\nOla\r\n11987654321\r\n");
        const auto result = cli.run({QStringLiteral("conferir"), path});
        // The accented letter is what the test turns on: output converted to the C locale would
        // lose it. Three lines less the two leading ones leave one recipient.
        QVERIFY2(result.out.contains(QStringLiteral("Destinatários : 1 linha(s)")), qPrintable(result.out));
    }
};

// Supplies main(), which runs the slots in the order they are declared. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CliInputE2eTest)
#include "CliInputE2eTest.moc"
