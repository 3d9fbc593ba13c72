// remessa-cli as scripts use it: the real binary against the simulator. Its sends
// must put into the store exactly what the window's sends of the same file put
// there, call for call and batch for batch, with the same log.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

#include <chrono>

#include "CliRun.h"
#include "DesignTexts.h"
#include "InstantFixture.h"
#include "ScheduledFixture.h"

namespace {

using Key = app::ScriptedDialogs::QuestionKey;
using cli_e2e::CliRun;
using testing_support::SimulatedStore;

// Runs the real remessa-cli against a simulated store and checks stored calls, log, standard error
// and exit codes. The send tests first drive the window's fixture with a file, then give the same
// file to the process and compare the two stores submission by submission. The other tests need no
// window: they cover where the password comes from, when the log reaches its file, what each kind
// of failure returns, the conferir command and the help texts. Each process run goes through a
// CliRun, whose environment and fault settings have to be changed before the process starts.
const QString kLogin = QString::fromLatin1(SimulatedStore::kCelular);

// Two recipients with accents in UTF-8 and a blank line between them; enviar will not send it
// until it is told whether to convert.
QByteArray utf8Batch() {
    return QStringLiteral("Layout\r\nOlá $par1$\r\n11987654321;João\r\n\r\n11987654322;Conceição\r\n").toUtf8();
}

QByteArray cp1252Batch() {
    // The literal is split after \xF3 because a hex escape takes in all hex digits that follow,
    // and the d of digo is one. The label has blanks around it, the recipients have extra fields,
    // and byte 80 is the euro sign in Windows-1252.
    return QByteArray(
        "  Lay\xF3ut \r\nOl\xE1 $par1$, c\xF3"
        "digo '$par2$'\r\n11987654321;Jo\xE3o;A;B\r\n11987654322;Z\xE9;\x80\r\n");
}

}  // namespace

class CliSendE2eTest : public QObject {
    Q_OBJECT

private slots:
    void instantSendMatchesTheWindow_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("question");  // -1: the file asks nothing
        QTest::addColumn<QString>("choice");
        QTest::newRow("250 lines, blank lines among them") << instant_e2e::generateBatch(250).bytes << -1 << QString();
        QTest::newRow("Windows-1252 accents and quotes") << cp1252Batch() << -1 << QString();
        // Each answer given to the window's question is paired with the option that says the same
        // on the command line; this row and the next send identical bytes.
        QTest::newRow("UTF-8 converted") << utf8Batch() << int(Key::Sim) << QStringLiteral("--converter");
        QTest::newRow("UTF-8 sent as it is") << utf8Batch() << int(Key::Nao) << QStringLiteral("--nao-converter");
    }

    void instantSendMatchesTheWindow() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, question);
        QFETCH(QString, choice);
        instant_e2e::InstantFixture window;
        const QString path = window.writeFile(QStringLiteral("remessa.txt"), bytes);
        // Answers are queued before the click, because the dialogs ask for them while the click is
        // being handled.
        window.dialogs.queueFile(path);
        if (question >= 0) window.dialogs.queueQuestion(Key(question));
        QTest::mouseClick(window.button("Button1"), Qt::LeftButton);
        // An unused answer would mean that the window did not ask the question this row is about.
        QVERIFY(window.dialogs.allAnswersUsed());
        // Without this, two empty stores would pass the comparison below.
        QVERIFY(!window.calls().empty());

        CliRun cli;
        // The process gets the very file the window read, so the path in both logs is the same.
        QStringList args{QStringLiteral("enviar"), path, QStringLiteral("--login"), kLogin};
        if (!choice.isEmpty()) args << choice;
        const auto result = cli.run(args);
        QCOMPARE(result.exitCode, 0);
        // batches keeps the limits between submissions, so equal calls split differently would
        // fail.
        QVERIFY(cli_e2e::batches(cli.calls()) == cli_e2e::batches(window.calls()));
        QCOMPARE(cli.logMessages(result.out), window.logMessages());
        QCOMPARE(result.err.trimmed(), window.boxTexts(app::ScriptedDialogs::Kind::Message).at(0));
    }

    void scheduledSendMatchesTheWindow_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("question");  // -1: the file asks nothing
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("firstRow");  // the second row takes the rest
        // 250 recipients with 150 in the first row gives rows of 150, 0 and 100.
        QTest::newRow("250 recipients over three rows")
            << scheduled_e2e::makeBatch(250).bytes << -1 << QString() << 150;
        // Two recipients give rows of 1, 0 and 1.
        QTest::newRow("UTF-8 converted") << utf8Batch() << int(Key::Sim) << QStringLiteral("--converter") << 1;
    }

    void scheduledSendMatchesTheWindow() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, question);
        QFETCH(QString, choice);
        QFETCH(int, firstRow);
        scheduled_e2e::ScheduledFixture window;
        QVERIFY(window.ready());
        const QString path = window.writeFile(QStringLiteral("programada.txt"), bytes);
        // Queued before choose, since in this window the file is read when it is chosen, not when
        // the send starts.
        if (question >= 0) window.dialogs.queueQuestion(Key(question));
        window.choose(path);
        // Taken from the window's own count, so the rows below add up to it whatever the file
        // holds.
        const int total = window.qtdDestinos();
        const QString rest = QString::number(total - firstRow);
        // The middle row has no recipients and the last has an earlier date than it, so both an
        // empty row and dates out of order are covered.
        QVERIFY(window.addRows({{QString::number(firstRow), QStringLiteral("25/12/2030"), QStringLiteral("08:00")},
                                {QStringLiteral("0"), QStringLiteral("27/12/2030"), QStringLiteral("10:00")},
                                {rest, QStringLiteral("26/12/2030"), QStringLiteral("09:30")}}));
        window.send();
        QVERIFY(window.dialogs.allAnswersUsed());
        QCOMPARE(int(window.calls().size()), total);

        CliRun cli;
        // The rows repeat the window's in the same order; the empty one uses the --linha=value
        // form, so both ways of writing the option are read.
        QStringList args{QStringLiteral("programar"),
                         path,
                         QStringLiteral("--login"),
                         kLogin,
                         QStringLiteral("--linha"),
                         QString::number(firstRow) + QStringLiteral(",25/12/2030,08:00"),
                         QStringLiteral("--linha=0,27/12/2030,10:00"),
                         QStringLiteral("--linha"),
                         rest + QStringLiteral(",26/12/2030,09:30")};
        if (!choice.isEmpty()) args << choice;
        const auto result = cli.run(args);
        QCOMPARE(result.exitCode, 0);
        // The time of sending is among the compared arguments, so a recipient put in the wrong row
        // shows here.
        QVERIFY(cli_e2e::batches(cli.calls()) == cli_e2e::batches(window.calls()));
        QCOMPARE(cli.logMessages(result.out), window.logMessages());
        QCOMPARE(result.err.trimmed(), QString(design_texts::kScheduledDone));
    }

    // The same command is run twice, with only the password file's permissions changed in between:
    // first refused, then sent.
    void logToAFileAndPasswordFromAFile() {
        const auto batch = instant_e2e::generateBatch(5);
        CliRun cli;
        const QString path = QDir(cli.config.path()).filePath(QStringLiteral("remessa.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(batch.bytes);
        file.close();
        const QString secret = QDir(cli.config.path()).filePath(QStringLiteral("senha"));
        QFile secretFile(secret);
        QVERIFY(secretFile.open(QIODevice::WriteOnly));
        // The file ends in a line break, as an editor would leave it, and the login must still
        // succeed.
        secretFile.write(QByteArray(SimulatedStore::kSenhaApi) + "\n");
        secretFile.close();
        // Leaves the file as the only source of the password; otherwise the variable set by CliRun
        // could hide a failure to read it.
        cli.environment.remove(QStringLiteral("REMESSA_SENHA"));
        const QString log = QDir(cli.config.path()).filePath(QStringLiteral("envio.log"));

        // Readable by group and others, which has to stop the command before any call reaches the
        // store.
        QVERIFY(::chmod(secret.toLocal8Bit().constData(), 0644) == 0);
        auto refused = cli.run({QStringLiteral("enviar"), path, QStringLiteral("--login"), kLogin,
                                QStringLiteral("--senha-arquivo"), secret, QStringLiteral("--log"), log});
        QCOMPARE(refused.exitCode, 2);
        // The message gives the command that corrects the permissions, path included.
        QVERIFY2(refused.err.contains(QStringLiteral("chmod 600 ") + secret), qPrintable(refused.err));
        QVERIFY(!refused.err.contains(QString::fromLatin1(SimulatedStore::kSenhaApi)));
        QVERIFY(cli.calls().empty());

        QVERIFY(::chmod(secret.toLocal8Bit().constData(), 0600) == 0);
        auto sent = cli.run({QStringLiteral("enviar"), path, QStringLiteral("--login"), kLogin,
                             QStringLiteral("--senha-arquivo"), secret, QStringLiteral("--log"), log});
        QCOMPARE(sent.exitCode, 0);
        // With --log the log goes to the file and standard output stays empty.
        QVERIFY(sent.out.isEmpty());
        QFile written(log);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList messages = cli.logMessages(QString::fromUtf8(written.readAll()));
        // An exact comparison, so the refused attempt before it must not have left lines in the
        // same log.
        QCOMPARE(messages, instant_e2e::expectedLog(QFileInfo(path).absoluteFilePath(), batch));
        QCOMPARE(int(QFileInfo(log).permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);
        // Five lines less label and template leave three recipients.
        QCOMPARE(cli.calls().size(), std::size_t(3));
    }

    // The log goes out in groups, yet a line logged just before a round trip is in
    // the file while the server still holds the reply: someone watching a stuck send
    // sees what it is stuck on.
    void logReachesTheFileBeforeASlowReply() {
        CliRun cli;
        const QString path = QDir(cli.config.path()).filePath(QStringLiteral("remessa.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 150 lines pass the hundredth, so a first submission goes out midway and the rest follows
        // at the end.
        const auto batch = instant_e2e::generateBatch(150);
        file.write(batch.bytes);
        file.close();
        const QString log = QDir(cli.config.path()).filePath(QStringLiteral("envio.log"));
        // Every request waits before it runs: the first submission's calls are not in the store yet.
        cli.sim->server.faults().delayReplies(std::chrono::milliseconds(1000));

        // Started by hand because CliRun::run returns only when the process has ended, and this
        // test has to look at the file meanwhile.
        QProcess process;
        process.setProcessEnvironment(cli.environment);
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QStringLiteral(REMESSA_CLI), {QStringLiteral("enviar"), path, QStringLiteral("--login"), kLogin,
                                                    QStringLiteral("--log"), log});
        QVERIFY(process.waitForStarted());
        // Closes the child's standard input, so it cannot wait there for an answer.
        process.closeWriteChannel();
        bool seen = false;
        std::size_t storedWhenSeen = 0;
        // Looks about every 20 ms, so a reply held back for a second leaves room for some fifty
        // looks.
        while (!process.waitForFinished(20)) {
            QFile written(log);
            // The file first, the store after: a line seen with nothing stored was written before the reply.
            const QByteArray text = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
            const std::size_t stored = cli.calls().size();
            // The line break is part of the search, so a line only half written does not count as
            // seen.
            if (!seen && text.contains("> Gravando em 100\n")) {
                seen = true;
                // Kept from the first sighting only; later rounds would find the submission
                // already stored.
                storedWhenSeen = stored;
            }
        }
        QCOMPARE(process.exitCode(), 0);
        // Needed before the next check, since storedWhenSeen starts at 0 and would pass even if
        // the line never appeared.
        QVERIFY(seen);
        QCOMPARE(storedWhenSeen, std::size_t(0));
        QCOMPARE(cli.calls().size(), batch.expected.size());
        QFile written(log);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList messages = cli.logMessages(QString::fromUtf8(written.readAll()));
        QVERIFY2(messages.contains(design_texts::kWritingFinal), qPrintable(messages.join(u'\n').right(400)));
    }

    // Exit codes as scripts read them, and what the operator is told on the way.
    void exitCodes_data() {
        QTest::addColumn<QStringList>("extra");  // after ARQUIVO --login LOGIN
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("bytes");  // empty: the file does not exist
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");  // in the log or on standard error
        QTest::addColumn<int>("stored");

        // Seven lines make five recipients and 250 lines make 248, which is where the totals in
        // the rows below come from.
        const QByteArray five = instant_e2e::generateBatch(7).bytes;
        const QByteArray full = instant_e2e::generateBatch(250).bytes;
        QTest::newRow("wrong API password")
            << QStringList{} << "enviar" << five << "wrong-password" << 2 << design_texts::kUserNotFound << 0;
        QTest::newRow("server refuses the connection")
            << QStringList{} << "enviar" << five << "refuse" << 2 << "ERRO: banco nao conectou em 127.0.0.1" << 0;
        // The empty bytes keep the file from being created.
        QTest::newRow("missing file, after connecting") << QStringList{} << "enviar" << QByteArray() << "" << 2
                                                        << QStringLiteral("Não foi possível abrir o arquivo") << 0;
        // One of 248 recipients is refused and the other 247 are stored; a partial delivery
        // returns 1, while the rows where nothing is sent return 2.
        QTest::newRow("one recipient refused") << QStringList{} << "enviar" << full << "fail-phone-150" << 1
                                               << "Entrega : 247 gravado(s), 1 nao gravado(s), 0 incerto(s)" << 247;
        // The store kept what the lost answer was about: the uncertain ones are in it.
        QTest::newRow("acknowledgement lost")
            << QStringList{} << "enviar" << full << "drop-after-first-submission" << 1 << "incerto(s)" << -1;
        // The schedule has to cover all 248 recipients, since the refusal comes only when the row
        // is sent.
        QTest::newRow("scheduled: one recipient refused")
            << QStringList{"--linha", "248,25/12/2030,08:00"} << "programar" << full << "fail-phone-150" << 1
            << "Entrega : 247 gravado(s), 1 nao gravado(s), 0 incerto(s)" << 247;
        QTest::newRow("UTF-8 with nobody to ask")
            << QStringList{} << "enviar" << utf8Batch() << "" << 2 << "--converter ou --nao-converter" << 0;
        // The row schedules 4 recipients and the file has 5, so nothing may be sent.
        QTest::newRow("schedule total differs") << QStringList{"--linha", "4,25/12/2030,08:00"} << "programar" << five
                                                << "" << 2 << "DIFERENTE da programação de envio" << 0;
        QTest::newRow("schedule time does not read") << QStringList{"--linha", "5,25/12/2030,24:00"} << "programar"
                                                     << five << "" << 2 << "formato de data invalido" << 0;
        // The date has the right form but February has no 31st day, so this is a different refusal
        // from the time 24:00 above.
        QTest::newRow("no such day") << QStringList{"--linha", "5,31/02/2030,08:00"} << "programar" << five << "" << 2
                                     << "a data deve ser um dia que existe" << 0;
        // CliRun starts the process in a session of its own, so there is no terminal on which to
        // ask.
        QTest::newRow("--perguntar with no terminal answers No")
            << QStringList{"--linha", "5,25/12/2030,08:00", "--perguntar"} << "programar" << five << "" << 2
            << "--perguntar precisa de um terminal" << 0;
        QTest::newRow("password on the command line refused")
            << QStringList{"--senha", "x"} << "enviar" << five << "" << 2 << "nunca vem da linha de comando" << 0;
    }

    void exitCodes() {
        QFETCH(QStringList, extra);
        QFETCH(QString, command);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        QFETCH(int, stored);
        CliRun cli;
        const QString path = QDir(cli.config.path()).filePath(QStringLiteral("remessa.txt"));
        // The inner scope also closes the file before the process reads it.
        if (!bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        if (fault == QLatin1String("wrong-password"))
            cli.environment.insert(QStringLiteral("REMESSA_SENHA"), QStringLiteral("errada"));
        // Faults are set on the running simulator before the process connects; an empty fault name
        // matches none of these lines.
        if (fault == QLatin1String("refuse")) cli.sim->server.faults().refuseConnections(true);
        if (fault == QLatin1String("fail-phone-150")) cli.sim->server.faults().failPhone("5511900000150");
        if (fault == QLatin1String("drop-after-first-submission"))
            cli.sim->server.faults().dropAfterBatch(3);  // after the session settings and the API user query

        const auto result = cli.run(QStringList{command, path, QStringLiteral("--login"), kLogin} + extra);
        QCOMPARE(result.exitCode, exitCode);
        // The text may be in the log or on standard error, depending on the failure, so either
        // will do.
        QVERIFY2(result.out.contains(told) || result.err.contains(told),
                 qPrintable((result.out + result.err).right(600)));
        // A negative count marks the row whose total is not fixed beforehand; it is worked out
        // from the log's own summary instead.
        if (stored >= 0) {
            QCOMPARE(int(cli.calls().size()), stored);
        } else {
            static const QRegularExpression entrega(
                QStringLiteral("Entrega : (\\d+) gravado\\(s\\), (\\d+) nao gravado\\(s\\), (\\d+) incerto\\(s\\)"));
            const auto counts = entrega.match(result.out);
            QVERIFY(counts.hasMatch());
            QVERIFY(counts.captured(3).toInt() > 0);
            // The store kept the submission whose answer was lost, so the recorded and uncertain
            // counts together must equal the calls it holds.
            QCOMPARE(int(cli.calls().size()), counts.captured(1).toInt() + counts.captured(3).toInt());
        }
        // Checked in all rows, failures included, because an error text is where a password could
        // slip out.
        QVERIFY(!(result.out + result.err).contains(QString::fromLatin1(SimulatedStore::kSenhaApi)));
        QVERIFY(!(result.out + result.err).contains(QString::fromLatin1(SimulatedStore::kLoginPassword)));
    }

    void conferirExitCodesAndJson_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("clean") << QByteArray("L\r\nOla $par1$\r\n11987654321;Ana\r\n") << 0 << "ok";
        QTest::newRow("warnings") << utf8Batch() << 1 << "avisos";
        // A file with label and template but no recipients is blocked, which gives 2, against 1
        // for warnings and 0 for a file with nothing to report.
        QTest::newRow("blocking") << QByteArray("L\r\nOla\r\n") << 2 << "bloqueado";
    }

    void conferirExitCodesAndJson() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QString, resultado);
        CliRun cli;
        const QString path = QDir(cli.config.path()).filePath(QStringLiteral("remessa.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const auto text = cli.run({QStringLiteral("conferir"), path});
        QCOMPARE(text.exitCode, exitCode);
        QVERIFY(text.out.contains(QStringLiteral("Resultado : ")));
        const auto json = cli.run({QStringLiteral("conferir"), path, QStringLiteral("--json")});
        // The output format must not change the exit code.
        QCOMPARE(json.exitCode, exitCode);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.object().value(QStringLiteral("resultado")).toString(), resultado);
        // Checking a file, in either format, must not make a store call.
        QVERIFY(cli.sim->server.store().calls().empty());
    }

    // envio.TamanhoMaximo: a store whose parameter cuts at that width is named in a warning.
    void conferirWarnsOfTheStoresWidth() {
        CliRun cli;
        const QString settings = QDir(cli.config.path()).filePath(QStringLiteral("remessa/remessa.conf"));
        QFile conf(settings);
        // Appended, so that the connection settings CliRun wrote to this file stay in force.
        QVERIFY(conf.open(QIODevice::Append));
        conf.write("envio.TamanhoMaximo = 20\n");
        conf.close();
        const QString path = QDir(cli.config.path()).filePath(QStringLiteral("remessa.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // With the names filled in, the messages are 7 and 28 characters long, so exactly one
        // exceeds the width of 20.
        file.write("L\r\nOla $par1$\r\n11987654321;Ana\r\n11987654322;Bia com um nome comprido\r\n");
        file.close();
        const auto text = cli.run({QStringLiteral("conferir"), path});
        QCOMPARE(text.exitCode, 1);
        QVERIFY2(text.out.contains(QStringLiteral("1 mensagem(ns) com mais de 20 caracteres (envio.TamanhoMaximo)")),
                 qPrintable(text.out));
        // Scripts read the JSON form, where the same warning is known by a fixed code instead of a
        // sentence.
        const auto json = cli.run({QStringLiteral("conferir"), path, QStringLiteral("--json")});
        QVERIFY2(json.out.contains(QStringLiteral("\"codigo\":\"mensagens_acima_do_tamanho_maximo\"")),
                 qPrintable(json.out));
    }

    void helpAndVersion() {
        CliRun cli;
        const auto help = cli.run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith(QStringLiteral("Uso: remessa-cli")));
        QVERIFY(help.out.contains(QStringLiteral("help [COMANDO]")));
        // Each command's own usage, however it is asked for.
        for (const QStringList& args : {QStringList{"help", "enviar"}, QStringList{"enviar", "-h"},
                                        QStringList{"-q", "enviar", "a.txt", "--help"}}) {
            const auto own = cli.run(args);
            QCOMPARE(own.exitCode, 0);
            QVERIFY2(own.out.startsWith(QStringLiteral("Uso: remessa-cli enviar ARQUIVO")), qPrintable(own.out));
            QVERIFY(own.out.contains(QStringLiteral("REMESSA_SENHA")));
            QVERIFY(own.err.isEmpty());
        }
        const auto version = cli.run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith(QStringLiteral("remessa-cli ")));
        // A mistyped command returns 2 and writes to standard error only, so a script that
        // captures the output gets nothing.
        const auto wrong = cli.run({QStringLiteral("enviarr")});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY(wrong.out.isEmpty());
        QVERIFY2(wrong.err.contains(QStringLiteral("Use remessa-cli help para ver como usar")), qPrintable(wrong.err));
        // The command is known but its arguments are incomplete, so the hint points to that
        // command's own help and not the general one.
        const auto short_ = cli.run({QStringLiteral("enviar"), QStringLiteral("a.txt")});
        QVERIFY2(short_.err.contains(QStringLiteral("Use remessa-cli help enviar para ver como usar")),
                 qPrintable(short_.err));
    }
};

// The test class is defined in this source file, so its generated moc code has to be included
// below it.
QTEST_MAIN(CliSendE2eTest)
#include "CliSendE2eTest.moc"
