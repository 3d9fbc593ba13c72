// The opt-out list as an operator keeps one, through the real binary: an import from a
// file or standard input, reasons and dates, the history, one number's look-up and JSON.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "CliRun.h"

namespace {

using cli_e2e::CliRun;

// The marker keeps a missing file apart from an empty one, which matters where a refused import
// must not create the list.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
}

QString listPath(CliRun& cli) {
    return QDir(cli.config.path()).filePath(QStringLiteral("data/remessa/bloqueados.txt"));
}
QString historyPath(CliRun& cli) {
    return QDir(cli.config.path()).filePath(QStringLiteral("data/remessa/bloqueados.historico"));
}

QString today() {
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

constexpr const char* kImport =
    "# respostas SAIR de hoje\n"
    "5511987650001\n"
    "(11) 98765-0002   # pediu PARE\n"
    "\n"
    "12345678\n"
    "joao\n"
    "11987650001\n";

}  // namespace

// The tests follow an entry from the command to the list, then to the history beside it, and back
// out through the look-up and its JSON. Numbers go in and are asked for in different forms, which
// must all lead to the same entry.
class CliOptOutImportE2eTest : public QObject {
    Q_OBJECT

private slots:
    // Invalid lines are each named and change nothing, unless told to skip them.
    void anImportIsAllOrNothingUnlessTold_data() {
        QTest::addColumn<bool>("fromStandardInput");
        QTest::newRow("file") << false;
        QTest::newRow("standard input") << true;
    }
    void anImportIsAllOrNothingUnlessTold() {
        QFETCH(bool, fromStandardInput);
        CliRun cli;
        const QString file = QDir(cli.config.path()).filePath(QStringLiteral("saidas.txt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(kImport);
        // Closed by hand because the object lives on to the end of the test, and the CLI must find
        // the bytes already written.
        out.close();
        const QString source = fromStandardInput ? QStringLiteral("-") : file;
        // In the file case standard input is empty, so the entries can only have come from the
        // file.
        const QByteArray input = fromStandardInput ? QByteArray(kImport) : QByteArray();
        const QStringList args{"bloquear", "--arquivo", source, "--motivo", "resposta SAIR"};

        // Both bad lines are reported in one run, each with the source as it was given, "-"
        // included. The valid lines are not listed either.
        const auto refused = cli.run(args, input);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(
            refused.err.contains(source + QStringLiteral(": linha 5 não é um telefone de 10 a 13 dígitos: 12345678")),
            qPrintable(refused.err));
        QVERIFY2(refused.err.contains(source + QStringLiteral(": linha 6 não é um telefone de 10 a 13 dígitos: joao")),
                 qPrintable(refused.err));
        QVERIFY2(refused.err.contains(QStringLiteral("2 linha(s) inválida(s); nada foi alterado")),
                 qPrintable(refused.err));
        QVERIFY(refused.out.isEmpty());
        QCOMPARE(readFile(listPath(cli)), QByteArray("(absent)"));

        const auto taken = cli.run(args + QStringList{"--ignorar-invalidos"}, input);
        QCOMPARE(taken.exitCode, 0);
        QVERIFY2(taken.out.contains(QStringLiteral("Bloqueados : 2; já estavam na lista : 1; linhas ignoradas : 2")),
                 qPrintable(taken.out));
        const QString day = today();
        QCOMPARE(QString::fromUtf8(readFile(listPath(cli))),
                 QStringLiteral("5511987650001  # %1 resposta SAIR\n(11) 98765-0002  # %1 pediu PARE\n").arg(day));
        const QStringList history = QString::fromUtf8(readFile(historyPath(cli))).split('\n', Qt::SkipEmptyParts);
        // One record for each number really added: the repeated one and the earlier refused import
        // leave none.
        QCOMPARE(history.size(), 2);
        QVERIFY2(history[1].contains(QStringLiteral("\tbloqueado\t(11) 98765-0002\tpediu PARE\t")),
                 qPrintable(history[1]));
    }

    // A removal leaves the list and stays in the history, with the reason it had.
    void oneNumbersLookUpAndTheHistory() {
        CliRun cli;
        QCOMPARE(cli.run({"bloquear", "+55 (21) 91234-5678", "--motivo", "reclamação"}).exitCode, 0);
        // Entered as +55 (21) 91234-5678 and asked for as plain digits without the country code;
        // the answer shows it as it was entered.
        const auto listed = cli.run({"bloqueados", "21912345678"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out,
                 QStringLiteral("Está na lista : +55 (21) 91234-5678 (linha 1; desde %1; motivo : reclamação)\n")
                     .arg(today()));
        const auto json = cli.run({"bloqueados", "5521912345678", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject one = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(one.value("na_lista").toBool(), true);
        QCOMPARE(one.value("entrada").toObject().value("motivo").toString(), QStringLiteral("reclamação"));
        // The JSON gives the date in ISO form, while the list and the readable answer use
        // dd/MM/yyyy.
        QCOMPARE(one.value("entrada").toObject().value("data").toString(), QDate::currentDate().toString(Qt::ISODate));

        QCOMPARE(cli.run({"desbloquear", "21912345678"}).exitCode, 0);
        const auto gone = cli.run({"bloqueados", "21912345678", "--json"});
        // 1 means a valid number that is not on the list; the malformed one further down gives 2.
        QCOMPARE(gone.exitCode, 1);
        // The default of true makes a missing or non-boolean field fail, so na_lista must really
        // be there and be false.
        QCOMPARE(QJsonDocument::fromJson(gone.out.toUtf8()).object().value("na_lista").toBool(true), false);
        const QStringList history = QString::fromUtf8(readFile(historyPath(cli))).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(history.size(), 2);
        // The record has the number as typed for the removal, but the reason comes from the entry
        // removed, since desbloquear was given none.
        QVERIFY2(history[1].contains(QStringLiteral("\tdesbloqueado\t21912345678\treclamação\t")),
                 qPrintable(history[1]));
        QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        // Qt also reports the current user's rights through the User flags, so they are masked
        // out. Any right left for group or others would make the comparison fail.
        QCOMPARE(QFile::permissions(historyPath(cli)) & ~(QFile::ReadUser | QFile::WriteUser), owner);

        const auto bad = cli.run({"bloqueados", "onze"});
        QCOMPARE(bad.exitCode, 2);
        QVERIFY2(bad.err.contains(QStringLiteral("não é um telefone: onze")), qPrintable(bad.err));
        // The list holds one entry per line, so a reason with a line break could bring in a second
        // number. It is refused like any bad argument.
        const auto control = cli.run({"bloquear", "11987650001", "--motivo", "a\n5511999999999"});
        QCOMPARE(control.exitCode, 2);
    }

    // The whole list as JSON, the older lines without a date included.
    void theListAsJson() {
        CliRun cli;
        // No command has run yet that would create the folder, so the test makes it before writing
        // the list by hand.
        QDir().mkpath(QFileInfo(listPath(cli)).path());
        QFile file(listPath(cli));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# pediram SAIR\n5511987650002\n(21) 91234-5678   # reclamou em 02/12\nnao e telefone\n");
        file.close();
        // Depending on the umask, the new file could be open to others, which other commands on
        // the list refuse. Owner-only access keeps this test about the contents.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const auto result = cli.run({"bloqueados", "--json"});
        QCOMPARE(result.exitCode, 0);
        const QJsonObject list = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(list.value("versao").toInt(), 1);
        const QJsonArray phones = list.value("telefones").toArray();
        QCOMPARE(phones.size(), 2);
        QCOMPARE(phones[0].toObject().value("telefone").toString(), QStringLiteral("5511987650002"));
        // A missing key would be undefined, not null, so this requires the field to be present
        // with an explicit null.
        QVERIFY(phones[0].toObject().value("data").isNull());
        // A day and month inside the remark are not taken for the entry's date; the text stays
        // whole as the reason.
        QCOMPARE(phones[1].toObject().value("motivo").toString(), QStringLiteral("reclamou em 02/12"));
        QCOMPARE(phones[1].toObject().value("linha").toInt(), 3);
        QCOMPARE(list.value("linhas_ignoradas").toArray(), QJsonArray({4}));
    }
};

QTEST_MAIN(CliOptOutImportE2eTest)
#include "CliOptOutImportE2eTest.moc"
