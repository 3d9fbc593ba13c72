// A send long enough that its report keeps most of itself out of memory (the rows' texts
// past their bound, the settled rows in spill files): the real remessa-cli, enviar and
// programar, against the simulator, with listed, refused, uncertain and never-sent
// recipients. The report and the pendentes file hold every row, byte for byte, as the
// send decided it.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <string>
#include <vector>

#include "CliRun.h"
#include "sim/Reply.h"

using cli_e2e::CliRun;
using testing_support::SimulatedStore;

namespace {

const QString kLogin = QString::fromLatin1(SimulatedStore::kCelular);
// About 100 bytes a line: their texts pass the 8 MB the report keeps in memory.
constexpr int kRecipients = 100000;
// The split falls inside the file: recipients 1 to 40000 go on the first date and 40001 to 100000
// on the second, so the expected envio depends on n.
constexpr int kFirstRow = 40000;  // programar's first schedule row; the second takes the rest
// Must not be a listed number, or the send would keep it back and the store would never refuse it:
// 30050 % 9973 is 131, not 1.
constexpr int kRefused = 30050;
// Counted in calls, not in file rows. Listed recipients make no call, so the row where the link
// breaks lies a little past 70000.
constexpr int kLinkLostAfterCall = 70000;

// Adding 10000000 keeps the last part at eight digits for every n used here, so each phone has 13:
// n = 1 gives 5511910000001. The test reverses this by dropping the first five characters and
// subtracting 10000000, so the two must change together.
std::string phoneOf(int n) {
    return "55119" + std::to_string(10000000 + n);
}
// Picks 11 recipients spread over the file: 1, 9974, 19947 and so on to 99731. The very first row
// is among them.
bool listed(int n) {
    return n % 9973 == 1;
}
// Builds both the batch file and the expected pendentes file, which is what lets the second be
// compared byte for byte. The filler letter changes with n, so a row's text swapped with a
// neighbour's shows.
std::string lineOf(int n) {
    return phoneOf(n) + ";Cliente " + std::to_string(n) + ";" + std::string(70, static_cast<char>('a' + n % 26));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The expected report is rebuilt row by row from the calls the simulator recorded, then compared
// whole with the file. Only texts the test cannot know beforehand, the broken link's message and
// the refusal's, are read from the report itself.
class CliLongReportE2eTest : public QObject {
    Q_OBJECT

private slots:
    void everyRowOfALongSendIsInItsReport_data() {
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<bool>("linkLost");
        for (const bool scheduled : {false, true})
            for (const bool linkLost : {false, true})
                QTest::addRow("%s, %s", scheduled ? "programar" : "enviar",
                              linkLost ? "the link lost in mid-send" : "one phone refused")
                    << scheduled << linkLost;
    }

    void everyRowOfALongSendIsInItsReport() {
        QFETCH(bool, scheduled);
        QFETCH(bool, linkLost);
        CliRun cli;
        const QString path = QDir(cli.config.path()).filePath(QStringLiteral("longa.txt"));
        {
            std::string bytes = "Layout longo\r\nOla $par1$\r\n";
            for (int n = 1; n <= kRecipients; ++n) bytes += lineOf(n) + "\r\n";
            // The file object ends with this block, which flushes and closes it before the CLI
            // opens the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        // All listed phones go in one bloquear command, run before the faults are set so that they
        // concern only the send.
        QStringList block{QStringLiteral("bloquear")};
        for (int n = 1; n <= kRecipients; ++n)
            if (listed(n)) block << QString::fromStdString(phoneOf(n));
        QCOMPARE(cli.run(block).exitCode, 0);
        sim::Faults& faults = cli.sim->server.faults();
        if (linkLost) faults.exitAfterCalls(kLinkLostAfterCall, [] { throw sim::DropConnection(); });
        else faults.failPhone(phoneOf(kRefused));

        QStringList args{scheduled ? QStringLiteral("programar") : QStringLiteral("enviar"), path,
                         QStringLiteral("--login"), kLogin};
        // The quantities count every recipient of the file, the listed ones too: 40000 + 60000 =
        // 100000.
        if (scheduled)
            args << QStringLiteral("--linha") << QString::number(kFirstRow) + QStringLiteral(",25/12/2030,08:00")
                 << QStringLiteral("--linha")
                 << QString::number(kRecipients - kFirstRow) + QStringLiteral(",26/12/2030,09:30");
        const auto result = cli.run(args);
        // Both faults leave rows that were not stored, which gives 1 even though most of the send
        // went through.
        QCOMPARE(result.exitCode, 1);
        const QStringList reports = QDir(cli.entregasFolder()).entryList({QStringLiteral("*.csv")});
        QCOMPARE(reports.size(), 1);
        const QByteArray report = readFile(QDir(cli.entregasFolder()).filePath(reports.front()));

        // What the send decided for each row, from what the store holds and the report's
        // own words for a broken link.
        std::vector<bool> stored(kRecipients + 1, false);
        // Slot n stands for recipient n and slot 0 stays unused: "5511910000001" gives 10000001 -
        // 10000000 = 1. A phone outside the batch makes at() throw instead of passing unseen.
        for (const auto& call : cli.calls()) stored.at(std::stoi(call.phone.substr(5)) - 10000000) = true;
        std::string lost;
        if (linkLost) {
            // The message runs from after the nine characters of ";incerto;" to the end of the
            // row. The first uncertain row supplies it, and each other one must then carry the
            // same text.
            const int at = report.indexOf(";incerto;");
            QVERIFY2(at > 0, "no uncertain row");
            lost = report.mid(at + 9, report.indexOf("\r\n", at) - at - 9).toStdString();
            QVERIFY2(lost.starts_with("A conexao com o banco caiu ("), lost.c_str());
        }
        std::string csv = "\xEF\xBB\xBFlinha;telefone;envio;situacao;detalhe\r\n";
        std::string pendentes = "Layout longo\r\nOla $par1$\r\n";
        int uncertain = 0;
        // Once a row was never sent, no later row may be uncertain. The flag also spares a search
        // of the whole report for each of the many rows after the break.
        bool broken = false;
        for (int n = 1; n <= kRecipients; ++n) {
            const std::string envio = !scheduled ? "0" : n <= kFirstRow ? "2030/12/25 08:00" : "2030/12/26 09:30";
            std::string outcome;
            // Listed comes first because such a row is also missing from the store and would
            // otherwise count as a failure.
            if (listed(n)) {
                outcome = "bloqueado;lista de bloqueio";
            } else if (stored[n]) {
                outcome = "gravado;";
            } else if (!linkLost) {
                // With the link intact, the refused phone is the only unlisted one that may be
                // missing from the store.
                QCOMPARE(n, kRefused);
                outcome = "nao_gravado;erro 50000: ";
                // The semicolons on both sides make the phone match as a whole field. The 12 used
                // below is the length of "erro 50000: ", so the code is fixed by the test and only
                // the message after it comes from the report.
                const int at = report.indexOf(QByteArray::fromStdString(";" + phoneOf(n) + ";"));
                outcome += report
                               .mid(report.indexOf("erro 50000: ", at) + 12,
                                    report.indexOf("\r\n", at) - report.indexOf("erro 50000: ", at) - 12)
                               .toStdString();
            } else if (!broken && uncertain < 100 &&
                       report.contains(";" + QByteArray::fromStdString(phoneOf(n)) + ";" +
                                       QByteArray::fromStdString(envio) + ";incerto;")) {
                // Reached only for a row absent from the store, before any never-sent row, with
                // fewer than 100 uncertain so far and with its own phone and envio in the report.
                outcome = "incerto;" + lost;
                ++uncertain;
            } else {
                broken = true;
                outcome = "nao_gravado;nao enviado";
            }
            csv += std::to_string(n + 2) + ";" + phoneOf(n) + ";" + envio + ";" + outcome + "\r\n";
            // Refused and never-sent rows go to the pendentes file. Uncertain ones stay out, since
            // the store may have taken them.
            if (outcome.starts_with("nao_gravado")) pendentes += lineOf(n) + "\r\n";
        }
        // Makes sure the broken link produced both kinds of row; otherwise the comparison could
        // pass without covering one of them.
        if (linkLost) QVERIFY(uncertain > 0 && broken);
        QVERIFY2(report == QByteArray::fromStdString(csv), "the report is not the one the send decided");
        const QStringList pending = QDir(cli.entregasFolder()).entryList({QStringLiteral("*-pendentes.txt")});
        QCOMPARE(pending.size(), 1);
        QVERIFY2(readFile(QDir(cli.entregasFolder()).filePath(pending.front())) == QByteArray::fromStdString(pendentes),
                 "the pendentes file is not the batch file of the rows not stored");
    }
};

QTEST_GUILESS_MAIN(CliLongReportE2eTest)
#include "CliLongReportE2eTest.moc"
