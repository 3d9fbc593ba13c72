// Where remessa-cli's words go, as a script sees them: every exit path, run as it is and
// with -q before and after the command, against the real binary and the simulator.
// Failures always reach standard error; standard output carries the log (or the result)
// only, and -q takes the log and nothing else away.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "CliRun.h"
#include "DesignTexts.h"

namespace {

using cli_e2e::CliRun;
using testing_support::SimulatedStore;

// The login that the simulator knows. Rows that need an unknown user spell out 5511000000000
// instead.
const QString kLogin = QString::fromLatin1(SimulatedStore::kCelular);
// Two recipients under one message line, and the counts in the rows rest on that: a full send
// stores 2, and refusing 11987650002 leaves 1.
constexpr const char* kBatch = "Layout\r\nOla $par1$\r\n11987650001;Ana\r\n11987650002;Bia\r\n";

// What standard output must hold.
enum class Out {
    Nothing,   // nothing at all
    Log,       // time-stamped log lines, none under -q
    Result,    // the command's result (`outText`), -q or not
    Progress,  // `outText` without -q, nothing under it
};

// Returns the path so that the call can stand in for the argument, or an empty string when the
// file can't be opened or takes fewer bytes than given. The file is closed on return, so the bytes
// are on disk before the binary starts.
QString write(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    file.setPermissions(permissions);
    return path;
}

// Mode 0600. The {readable-conf} case adds read rights for group and others to this, and that
// difference alone is what it tests.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

}  // namespace

// Qt Test runs the one test function once for each row of its _data function. A row gives the
// arguments and what to expect; the test then runs it in three ways, each with a CliRun of its
// own.
class CliStreamsE2eTest : public QObject {
    Q_OBJECT

    // Words of a case's arguments that stand for files this run makes.
    QStringList expanded(CliRun& cli, const QStringList& args) {
        // The rows are built before any CliRun exists, so they can only name files by placeholder.
        // The real paths are filled in here, once for each run, under that run's own configuration
        // folder.
        const QDir dir(cli.config.path());
        QStringList out;
        for (const QString& arg : args) {
            if (arg == QLatin1String("{batch}")) {
                out << write(dir.filePath(QStringLiteral("remessa.txt")), kBatch, kOwnerOnly);
            } else if (arg == QLatin1String("{short-phone}")) {
                // Six digits are too few for a phone, which conferir reports as a warning (exit
                // code 1) and not as a failure (2).
                out << write(dir.filePath(QStringLiteral("curto.txt")), "Layout\r\nOla $par1$\r\n119876;Ana\r\n",
                             kOwnerOnly);
            } else if (arg == QLatin1String("{missing}")) {
                // Only the path is made, never the file. The rows use it as a missing batch, a
                // missing settings file and a missing password file.
                out << dir.filePath(QStringLiteral("nao-existe.txt"));
            } else if (arg == QLatin1String("{closed-port}")) {
                // The changed settings go to a file of their own, reached through --config, so the
                // run's usual settings file stays as it was.
                SimulatedStore::Settings settings;
                settings.port = 1;  // nobody listens there
                const QString path = dir.filePath(QStringLiteral("porta-fechada.conf"));
                cli.sim->writeSettings(path.toStdString(), settings);
                out << path;
            } else if (arg == QLatin1String("{readable-conf}")) {
                const QString path = dir.filePath(QStringLiteral("legivel.conf"));
                cli.sim->writeSettings(path.toStdString());
                // The rights are widened after writing, since the file must exist first. Its
                // contents are the simulator's usual ones, so a refusal can come only from the
                // rights.
                QFile::setPermissions(path, kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
                out << path;
            } else {
                out << arg;
            }
        }
        return out;
    }

private slots:
    // Qt Test pairs this with the test by the _data suffix. Values are streamed in the order of
    // the columns below, and QFETCH looks them up by name and type, so a changed column has to
    // change in all three places.
    void eachExitPathOnBothStreams_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("settings");  // added to the settings file
        QTest::addColumn<QString>("failPhone");    // refused by the store
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errText");  // empty: nothing on standard error
        // An Out value held as int, which spares the enum a metatype declaration; the test casts
        // it back with Out(out).
        QTest::addColumn<int>("out");
        QTest::addColumn<QString>("outText");
        QTest::addColumn<int>("stored");

        const QString b = QStringLiteral("{batch}");
        const QString login = QStringLiteral("--login");
        QTest::newRow("help") << QStringList{"enviar", "--help"} << QByteArray() << QString() << 0 << QString()
                              << int(Out::Result) << QStringLiteral("Uso: remessa-cli enviar ARQUIVO") << 0;
        QTest::newRow("usage") << QStringList{"enviar", b} << QByteArray() << QString() << 2
                               << QStringLiteral("remessa-cli: falta --login LOGIN") << int(Out::Nothing) << QString()
                               << 0;
        QTest::newRow("conferir, nothing found")
            << QStringList{"conferir", b} << QByteArray() << QString() << 0 << QString() << int(Out::Result)
            << QStringLiteral("Resultado : OK") << 0;
        // Warnings are the command's result: they go to standard output with exit code 1, and
        // standard error must stay empty.
        QTest::newRow("conferir, warnings")
            << QStringList{"conferir", "{short-phone}"} << QByteArray() << QString() << 1 << QString()
            << int(Out::Result) << QStringLiteral("Resultado : AVISOS") << 0;
        QTest::newRow("version") << QStringList{"--version"} << QByteArray() << QString() << 0 << QString()
                                 << int(Out::Result) << QStringLiteral("remessa-cli ") << 0;
        QTest::newRow("conferir, no file")
            << QStringList{"conferir", "{missing}"} << QByteArray() << QString() << 2
            << QStringLiteral("Não foi possível abrir o arquivo") << int(Out::Nothing) << QString() << 0;
        // For Out::Log the outText column is not looked at, so these rows leave it empty.
        QTest::newRow("testar, identified") << QStringList{"testar", login, kLogin} << QByteArray() << QString() << 0
                                            << QString() << int(Out::Log) << QString() << 0;
        QTest::newRow("testar, unknown user")
            << QStringList{"testar", login, "5511000000000"} << QByteArray() << QString() << 2
            << QStringLiteral("remessa-cli: ") + design_texts::kUserNotFound << int(Out::Log) << QString() << 0;
        QTest::newRow("testar, closed port")
            << QStringList{"testar", login, kLogin, "--config", "{closed-port}"} << QByteArray() << QString() << 2
            << QStringLiteral("remessa-cli: ERRO: banco nao conectou em 127.0.0.1") << int(Out::Log) << QString() << 0;
        QTest::newRow("testar, settings others may read")
            << QStringList{"testar", login, kLogin, "--config", "{readable-conf}"} << QByteArray() << QString() << 2
            << QStringLiteral("pode ser lido ou alterado por outros usuarios") << int(Out::Log) << QString() << 0;
        QTest::newRow("testar, no settings file")
            << QStringList{"testar", login, kLogin, "--config", "{missing}"} << QByteArray() << QString() << 2
            << QStringLiteral("ERRO: arquivo de configuracao do banco nao encontrado") << int(Out::Log) << QString()
            << 0;
        // The closing message of a good send is expected on standard error, although the exit code
        // is 0, so it must be there under -q too.
        QTest::newRow("enviar, all stored")
            << QStringList{"enviar", b, login, kLogin} << QByteArray() << QString() << 0
            << design_texts::kInstantDone + QStringLiteral("2 registros") << int(Out::Log) << QString() << 2;
        // The store refuses the second recipient only: the first stays stored, and the partial
        // send ends with 1, not 2.
        QTest::newRow("enviar, one refused")
            << QStringList{"enviar", b, login, kLogin} << QByteArray() << QStringLiteral("11987650002") << 1
            << QStringLiteral("1 registro(s) nao gravado(s)") << int(Out::Log) << QString() << 1;
        QTest::newRow("enviar, unknown user")
            << QStringList{"enviar", b, login, "5511000000000"} << QByteArray() << QString() << 2
            << QString(design_texts::kUserNotFound) << int(Out::Log) << QString() << 0;
        // The password file is read before anything is logged, hence Out::Nothing where the other
        // failed sends expect Out::Log.
        QTest::newRow("enviar, no password file")
            << QStringList{"enviar", b, login, kLogin, "--senha-arquivo", "{missing}"} << QByteArray() << QString() << 2
            << QStringLiteral("Arquivo ou diretório inexistente") << int(Out::Nothing) << QString() << 0;
        QTest::newRow("enviar, unreadable hours")
            << QStringList{"enviar", b, login, kLogin} << QByteArray("envio.Horario = 8h-18h\n") << QString() << 2
            << QStringLiteral("ERRO: envio.Horario") << int(Out::Log) << QString() << 0;
        // The --linha covers 1 recipient and the batch has 2, so nothing may be stored.
        QTest::newRow("programar, rows short of the file")
            << QStringList{"programar", b, login, kLogin, "--linha", "1,10/01/2030,08:00"} << QByteArray() << QString()
            << 2 << QStringLiteral("DIFERENTE da programação") << int(Out::Log) << QString() << 0;
        QTest::newRow("bloquear, not a phone")
            << QStringList{"bloquear", "123"} << QByteArray() << QString() << 2 << QStringLiteral("não é um telefone")
            << int(Out::Nothing) << QString() << 0;
        // The confirmation counts as progress: under -q both streams are empty and only exit code
        // 0 tells of success.
        QTest::newRow("bloquear") << QStringList{"bloquear", "11987650001"} << QByteArray() << QString() << 0
                                  << QString() << int(Out::Progress) << QStringLiteral("Bloqueado : 11987650001") << 0;
        QTest::newRow("testar, empty password pipe")
            << QStringList{"testar", login, kLogin, "--senha-stdin"} << QByteArray() << QString() << 2
            << QStringLiteral("sem senha: a entrada padrão terminou sem nenhuma linha") << int(Out::Nothing)
            << QString() << 0;
        // The exit code carries the answer as well: 1 means not listed, with nothing on standard
        // error.
        QTest::newRow("bloqueados, not listed")
            << QStringList{"bloqueados", "11987650001"} << QByteArray() << QString() << 1 << QString()
            << int(Out::Result) << QStringLiteral("Não está na lista : 11987650001") << 0;
    }

    void eachExitPathOnBothStreams() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, settings);
        QFETCH(QString, failPhone);
        QFETCH(int, exitCode);
        QFETCH(QString, errText);
        QFETCH(int, out);
        QFETCH(QString, outText);
        QFETCH(int, stored);
        enum Quiet { Not, Before, After };
        for (const Quiet quiet : {Not, Before, After}) {
            // A new CliRun for each pass keeps the passes apart. With a shared one the stored
            // calls would add up, 2, 4, 6 for a full send, and the same file would count as sent
            // before.
            CliRun cli;
            if (!settings.isEmpty()) {
                // Appended to the settings already in place, and closed at the end of this block,
                // so the binary finds the added line when it starts.
                QFile file(QDir(cli.config.path()).filePath(QStringLiteral("remessa/remessa.conf")));
                QVERIFY(file.open(QIODevice::Append));
                file.write(settings);
            }
            if (!failPhone.isEmpty()) cli.sim->server.faults().failPhone(failPhone.toStdString());
            QStringList line = expanded(cli, args);
            // Before gives "-q enviar ...", After gives "enviar ... -q"; both must act alike.
            if (quiet == Before) line.prepend(QStringLiteral("-q"));
            if (quiet == After) line.append(QStringLiteral("-q"));
            const auto result = cli.run(line);
            // Every check below shows the command line and both streams when it fails. The bytes
            // are kept in a variable because QVERIFY2 takes a plain pointer to them.
            const QByteArray what = (line.join(QLatin1Char(' ')) + QStringLiteral("\n--- out:\n") + result.out +
                                     QStringLiteral("--- err:\n") + result.err)
                                        .toUtf8();
            QVERIFY2(result.exitCode == exitCode, what.constData());
            // An empty errText is a strict expectation, not a skipped check: standard error must
            // then hold nothing.
            if (errText.isEmpty()) QVERIFY2(result.err.isEmpty(), what.constData());
            else QVERIFY2(result.err.contains(errText), what.constData());
            switch (Out(out)) {
                case Out::Nothing: QVERIFY2(result.out.isEmpty(), what.constData()); break;
                case Out::Result: QVERIFY2(result.out.contains(outText), what.constData()); break;
                case Out::Progress:
                    QVERIFY2(quiet != Not ? result.out.isEmpty() : result.out.contains(outText), what.constData());
                    break;
                case Out::Log:
                    if (quiet != Not) {
                        QVERIFY2(result.out.isEmpty(), what.constData());
                    } else {
                        // Emptiness is checked first, because output without any line would also
                        // pass the timestamp check. That check relies on logMessages putting "no
                        // timestamp" where a line lacks one.
                        QVERIFY2(!result.out.isEmpty(), what.constData());
                        QVERIFY2(!cli.logMessages(result.out)
                                      .join(QLatin1Char('\n'))
                                      .contains(QStringLiteral("no timestamp")),
                                 what.constData());
                    }
                    break;
            }
            // Checked for failures too, so a run that ends with 2 must not have stored anything on
            // the way.
            QVERIFY2(int(cli.calls().size()) == stored, what.constData());
        }
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in
// this .cpp file and not in a header.
QTEST_MAIN(CliStreamsE2eTest)
#include "CliStreamsE2eTest.moc"
