// remessa-cli with an opt-out list and sending hours, as a process against the simulator:
// the list's commands, both sends keeping listed recipients back, conferir's count, and
// the refusal outside the hours.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "CliRun.h"
#include "DesignTexts.h"

namespace {

using cli_e2e::CliRun;
using testing_support::SimulatedStore;

const QString kLogin = QString::fromLatin1(SimulatedStore::kCelular);

// Five recipients; the second and the fourth are on the list used below.
constexpr const char* kBatch =
    "Layout\r\nOla $par1$\r\n"
    "5511987650001;Ana\r\n"
    "5511987650002;Bia\r\n"
    "5511987650003;Caio\r\n"
    "5511987650004;Davi\r\n"
    "5511987650005;Eva\r\n";

// Each test builds its own CliRun and looks only at files under that object's folders, so no list,
// setting or report carries over between tests. Numbers are given to the commands with and without
// the leading 55 on purpose: both forms must find the same entry.
class CliOptOutE2eTest : public QObject {
    Q_OBJECT

    QString write(CliRun& cli, const QString& name, const QByteArray& bytes) {
        const QString path = QDir(cli.config.path()).filePath(name);
        QFile file(path);
        // QVERIFY cannot be used in a function that returns a value, so a failure to open shows as
        // an empty path.
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        return path;
    }
    static QString listPath(CliRun& cli) {
        return QDir(cli.config.path()).filePath(QStringLiteral("data/remessa/bloqueados.txt"));
    }
    // The marker tells a list that was never created from one that exists but is empty.
    static QByteArray listText(CliRun& cli) {
        QFile file(listPath(cli));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
    }
    // Appends, so the settings already in the file stay in force. A failed QVERIFY here leaves
    // only this helper: the test is marked as failed but its next lines still run.
    static void appendSettings(CliRun& cli, const QByteArray& lines) {
        QFile file(QDir(cli.config.path()).filePath(QStringLiteral("remessa/remessa.conf")));
        QVERIFY(file.open(QIODevice::Append));
        file.write(lines);
    }
    // Keeps the order in which the calls were recorded, so comparing the result checks the order
    // of sending as well as who was sent to.
    static QStringList phones(const CliRun& cli) {
        QStringList found;
        for (const auto& call : cli.calls()) found << QString::fromStdString(call.phone);
        return found;
    }
    // The delivery report's rows, as "linha;telefone;envio;situacao;detalhe".
    static QStringList reportRows(const CliRun& cli) {
        const QStringList reports = QDir(cli.entregasFolder()).entryList({QStringLiteral("*.csv")});
        // A wrong number of reports comes back as a row of its own, so the failed comparison
        // prints the count.
        if (reports.size() != 1) return {QStringLiteral("reports: %1").arg(reports.size())};
        QFile file(QDir(cli.entregasFolder()).filePath(reports.front()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Drops the column headings. The empty piece after the last line break is already gone
        // through SkipEmptyParts.
        rows.removeFirst();
        return rows;
    }

private slots:
    void theListsCommandsEditItAtomicallyAndOwnerOnly() {
        CliRun cli;
        // One bad argument refuses the whole command: the valid number before SAIR is not listed
        // either, and the list file is not even created.
        auto refused = cli.run({QStringLiteral("bloquear"), QStringLiteral("11987650002"), QStringLiteral("SAIR")});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(QStringLiteral("não é um telefone de 10 a 13 dígitos: SAIR")),
                 qPrintable(refused.err));
        QCOMPARE(listText(cli), QByteArray("(absent)"));

        auto added =
            cli.run({QStringLiteral("bloquear"), QStringLiteral("5511987650002"), QStringLiteral("(11) 98765-0004")});
        QCOMPARE(added.exitCode, 0);
        // Each new entry carries the day it was listed.
        const QByteArray day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        // An entry keeps the number as it was typed, punctuation included; comparison between
        // forms happens on look-up, not by rewriting the list.
        const QByteArray listed = "5511987650002  # " + day + "\n(11) 98765-0004  # " + day + "\n";
        QCOMPARE(listText(cli), listed);
        QVERIFY2(added.out.contains(QStringLiteral("Bloqueado : 5511987650002 (linha 1)")), qPrintable(added.out));
        QVERIFY2(added.out.contains(QStringLiteral("Lista de bloqueio : 2 telefone(s) (") + listPath(cli) + ")"),
                 qPrintable(added.out));
        struct stat status {};
        QCOMPARE(::stat(listPath(cli).toLocal8Bit().constData(), &status), 0);
        // Masking with 0777 leaves the permission bits alone: read and write for the owner,
        // nothing for group or others.
        QCOMPARE(int(status.st_mode & 0777), 0600);

        auto again = cli.run({QStringLiteral("bloquear"), QStringLiteral("11987650002")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(QStringLiteral("Já estava na lista : 11987650002 (linha 1)")),
                 qPrintable(again.out));
        QCOMPARE(listText(cli), listed);

        auto shown = cli.run({QStringLiteral("bloqueados")});
        QCOMPARE(shown.exitCode, 0);
        // Prints the numbers as written in the list, without the dates that follow them there.
        QCOMPARE(shown.out, QStringLiteral("5511987650002\n(11) 98765-0004\n"));

        // A number that is not on the list is reported but does not turn the command into a
        // failure; the other one is still removed.
        auto removed =
            cli.run({QStringLiteral("desbloquear"), QStringLiteral("11987650002"), QStringLiteral("2133334444")});
        QCOMPARE(removed.exitCode, 0);
        QVERIFY2(removed.out.contains(QStringLiteral("Desbloqueado : 11987650002")), qPrintable(removed.out));
        QVERIFY2(removed.out.contains(QStringLiteral("Não estava na lista : 2133334444")), qPrintable(removed.out));
        QCOMPARE(listText(cli), "(11) 98765-0004  # " + day + "\n");
        // Hidden is needed to see the lock file, whose name starts with a dot. The exact
        // comparison also shows that the edits left no temporary file behind; the lock itself
        // stays between commands.
        const QStringList left = QDir(QFileInfo(listPath(cli)).path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, (QStringList{QStringLiteral(".bloqueados.txt.lock"), QStringLiteral("bloqueados.historico"),
                                    QStringLiteral("bloqueados.txt")}));

        QVERIFY(::chmod(listPath(cli).toLocal8Bit().constData(), 0644) == 0);
        // With mode 0644 others can only read the list, yet the edit is already refused. The
        // message names the command that mends it, and the contents stay unchanged.
        auto unsafe = cli.run({QStringLiteral("bloquear"), QStringLiteral("11987650005")});
        QCOMPARE(unsafe.exitCode, 2);
        QVERIFY2(unsafe.err.contains(QStringLiteral("chmod 600")), qPrintable(unsafe.err));
        QCOMPARE(listText(cli), "(11) 98765-0004  # " + day + "\n");
    }

    void theScheduledSendKeepsListedRecipientsInTheirRowsPlaces() {
        CliRun cli;
        const QString path = write(cli, QStringLiteral("remessa.txt"), kBatch);
        // Listed without the 55 that the batch file has, so the send must match the two forms.
        QCOMPARE(cli.run({QStringLiteral("bloquear"), QStringLiteral("11987650002"), QStringLiteral("11987650004")})
                     .exitCode,
                 0);

        // The quantities add up to the file's five: the listed ones keep their places.
        const auto result = cli.run({QStringLiteral("programar"), path, QStringLiteral("--login"), kLogin,
                                     QStringLiteral("--linha"), QStringLiteral("2,25/12/2030,08:00"),
                                     QStringLiteral("--linha"), QStringLiteral("3,26/12/2030,09:30")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(phones(cli), (QStringList{QStringLiteral("5511987650001"), QStringLiteral("5511987650003"),
                                           QStringLiteral("5511987650005")}));
        // Caio is the second call but the file's third recipient. The first schedule row holds Ana
        // and Bia, so he goes on the 26th; had Bia given up her place, he would have moved to the
        // 25th. The comparison above guarantees the three calls indexed here.
        const auto calls = cli.calls();
        QVERIFY(QString::fromStdString(calls[0].sendAt).startsWith(QStringLiteral("2030/12/25 08:00")));
        QVERIFY(QString::fromStdString(calls[1].sendAt).startsWith(QStringLiteral("2030/12/26 09:30")));
        QVERIFY(QString::fromStdString(calls[2].sendAt).startsWith(QStringLiteral("2030/12/26 09:30")));
        const QStringList log = cli.logMessages(result.out);
        // The line is the batch file's own: Bia is the second recipient, after two lines of
        // layout, hence 4.
        QVERIFY2(log.contains(QStringLiteral("Bloqueado pela lista : 5511987650002 (linha 4)")),
                 qPrintable(result.out));
        QVERIFY2(log.contains(QStringLiteral("Bloqueado pela lista : 5511987650004 (linha 6)")),
                 qPrintable(result.out));
        // The four counts add up to the file's five recipients: 3 + 0 + 0 + 2.
        QVERIFY2(log.contains(QStringLiteral("Entrega : 3 gravado(s), 0 nao gravado(s), 0 incerto(s), 2 bloqueado(s)")),
                 qPrintable(result.out));
        // Listed recipients do not make the send a failure; their count follows the usual closing
        // text on a second line.
        QCOMPARE(result.err.trimmed(), design_texts::kScheduledDone + QStringLiteral("\r\n2 na lista de bloqueio"));
        // Listed recipients keep a row in the report, with the date and time their place in the
        // schedule gave them.
        QCOMPARE(reportRows(cli), (QStringList{
                                      QStringLiteral("3;5511987650001;2030/12/25 08:00;gravado;"),
                                      QStringLiteral("4;5511987650002;2030/12/25 08:00;bloqueado;lista de bloqueio"),
                                      QStringLiteral("5;5511987650003;2030/12/26 09:30;gravado;"),
                                      QStringLiteral("6;5511987650004;2030/12/26 09:30;bloqueado;lista de bloqueio"),
                                      QStringLiteral("7;5511987650005;2030/12/26 09:30;gravado;"),
                                  }));
    }

    void aSendOfOnlyListedRecipientsEndsWellWithNothingSent() {
        CliRun cli;
        const QString path = write(cli, QStringLiteral("remessa.txt"), "Layout\r\nOla $par1$\r\n5511987650002;Bia\r\n");
        QCOMPARE(cli.run({QStringLiteral("bloquear"), QStringLiteral("11987650002")}).exitCode, 0);
        const auto result = cli.run({QStringLiteral("enviar"), path, QStringLiteral("--login"), kLogin});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(cli.calls().empty());
        // The connection is still made and logged even though there is nobody to send to. Only the
        // closing text differs from an ordinary send, and the exit code stays 0.
        QVERIFY2(cli.logMessages(result.out).contains(QString(design_texts::kConnected)), qPrintable(result.out));
        QCOMPARE(result.err.trimmed(),
                 QStringLiteral("Nenhum registro enviado: todos os destinatários estão na lista de bloqueio"));
    }

    void conferirCountsTheListedRecipients() {
        CliRun cli;
        const QString path = write(cli, QStringLiteral("remessa.txt"), kBatch);
        // No list exists at this point, which counts as zero listed and not as an error.
        auto none = cli.run({QStringLiteral("conferir"), path});
        QVERIFY2(none.out.contains(QStringLiteral("Bloqueados pela lista : 0\n")), qPrintable(none.out));
        QCOMPARE(cli.run({QStringLiteral("bloquear"), QStringLiteral("11987650002"), QStringLiteral("11987650004")})
                     .exitCode,
                 0);
        auto text = cli.run({QStringLiteral("conferir"), path});
        QCOMPARE(text.exitCode, 0);
        // The line break ends the number in the searched text, so 20 or 21 would not pass for 2.
        QVERIFY2(text.out.contains(QStringLiteral("Bloqueados pela lista : 2\n")), qPrintable(text.out));
        auto json = cli.run({QStringLiteral("conferir"), path, QStringLiteral("--json")});
        // The lines are those of the batch file, so the second and fourth recipients appear as 4
        // and 6. The text is searched as printed, so spacing and key order count too.
        QVERIFY2(json.out.contains(QStringLiteral("\"bloqueados_pela_lista\":2,\"linhas_bloqueadas\":[4,6]")),
                 qPrintable(json.out));

        // A list others may change gives no count.
        QVERIFY(::chmod(listPath(cli).toLocal8Bit().constData(), 0664) == 0);
        // With --json the failure appears twice: as an object naming the stage on standard output,
        // and as the readable message on standard error.
        auto unsafe = cli.run({QStringLiteral("conferir"), path, QStringLiteral("--json")});
        QCOMPARE(unsafe.exitCode, 2);
        QVERIFY2(
            unsafe.out.contains(QStringLiteral("\"resultado\":\"erro\",\"erro\":{\"etapa\":\"lista_de_bloqueio\"")),
            qPrintable(unsafe.out));
        QVERIFY2(unsafe.err.contains(QStringLiteral("chmod 600")), qPrintable(unsafe.err));
    }

    void outsideTheHoursNothingIsSentUnlessAsked() {
        CliRun cli;
        const QString path = write(cli, QStringLiteral("remessa.txt"), kBatch);
        // The first schedule row, at 08:00, is within these hours and the second, at 19:00, is
        // not.
        appendSettings(cli, "envio.Horario = 08:00-18:00\n");
        const QStringList schedule{QStringLiteral("programar"), path,
                                   QStringLiteral("--login"),   kLogin,
                                   QStringLiteral("--linha"),   QStringLiteral("2,25/12/2030,08:00"),
                                   QStringLiteral("--linha"),   QStringLiteral("3,26/12/2030,19:00")};
        // One row outside the hours refuses the whole schedule before any call, so the two
        // recipients of the valid row are not sent either. The "linha 2" of the message counts the
        // --linha options, not lines of the batch file.
        auto refused = cli.run(schedule);
        QVERIFY2(refused.exitCode == 2, qPrintable(refused.err + refused.out));
        QCOMPARE(refused.err.trimmed(),
                 QStringLiteral("A linha 2 da programação está fora do horário de envio (08:00-18:00), confira !"));
        QVERIFY(cli.calls().empty());
        auto anyway = cli.run(schedule + QStringList{QStringLiteral("--fora-do-horario")});
        QCOMPARE(anyway.exitCode, 0);
        // The refused run made no call, so these five all come from the run with the option.
        QCOMPARE(int(cli.calls().size()), 5);

        // Today is not among the days: the instant send goes nowhere without the option.
        static const char* const kDays[] = {"seg", "ter", "qua", "qui", "sex", "sab", "dom"};
        // dayOfWeek() counts from 1 for Monday to 7 for Sunday, hence the index day - 1. On a
        // Wednesday this gives "seg ter qui sex sab dom ".
        QByteArray otherDays;
        for (int day = 1; day <= 7; ++day)
            if (day != QDate::currentDate().dayOfWeek()) otherDays += QByteArray(kDays[day - 1]) + " ";
        // A fresh run, because the first already holds the 08:00-18:00 setting and five recorded
        // calls.
        CliRun instant;
        const QString file = write(instant, QStringLiteral("remessa.txt"), kBatch);
        // Only the days are set, so the hours in the message below are the whole day, 00:00-23:59,
        // and the day alone causes the refusal.
        appendSettings(instant, "envio.Dias = " + otherDays + "\n");
        auto outside = instant.run({QStringLiteral("enviar"), file, QStringLiteral("--login"), kLogin});
        QCOMPARE(outside.exitCode, 2);
        // The days are named with the hours, or the message would name a time that is inside.
        QVERIFY2(outside.err.contains(QStringLiteral("Fora do horário de envio (00:00-23:59, ")),
                 qPrintable(outside.err));
        QVERIFY2(outside.err.contains(QStringLiteral("): nada foi enviado")), qPrintable(outside.err));
        // The message must list the allowed days, so today's name may not appear in it.
        QVERIFY2(!outside.err.contains(QString::fromLatin1(kDays[QDate::currentDate().dayOfWeek() - 1])),
                 qPrintable(outside.err));
        QVERIFY(instant.calls().empty());
        // The same option lifts the limit on days as well as the one on hours.
        auto sent = instant.run(
            {QStringLiteral("enviar"), file, QStringLiteral("--login"), kLogin, QStringLiteral("--fora-do-horario")});
        QCOMPARE(sent.exitCode, 0);
        QCOMPARE(int(instant.calls().size()), 5);
    }
};

}  // namespace

QTEST_MAIN(CliOptOutE2eTest)
#include "CliOptOutE2eTest.moc"
