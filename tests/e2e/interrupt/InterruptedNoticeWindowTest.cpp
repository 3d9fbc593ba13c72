// The window at the next start after a send that died without its report: the report
// is made from the journal before anything can be sent, and the operator is told.
#include <QtTest>

#include <ctime>

#include "DesignTexts.h"
#include "ReportRows.h"
#include "WindowRun.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/FileFingerprint.h"
#include "dispatch/SendJournal.h"

using app::ScriptedDialogs;
using dispatch::ReportRow;
using testing_support::reportRows;

// Writes the journal of a half-done send by hand, with no process to kill, then opens the window
// on it and compares the box, the log and the files with the four recipients' known states.
class InterruptedNoticeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theNextStartTellsOfTheInterruptedSend();
};

void InterruptedNoticeWindowTest::theNextStartTellsOfTheInterruptedSend() {
    // The box comes whether or not the window was activated yet, titled as the window's boxes.
    for (const bool activate : {true, false}) {
        // Each pass needs its own run, because the first window uses up the journal. A failed
        // check returns from the whole slot, so the second pass is then skipped.
        window_test::WindowRun run;
        const QString batch = run.writeFile(QStringLiteral("campanha.txt"),
                                            "Layout\r\nOla $par1$\r\n5511;a\r\n5512;b\r\n5513;c\r\n5514;d\r\n");
        {
            // A send that got its first recipient stored, its second on the wire with no
            // answer, and was killed before the other two.
            dispatch::JournalHeader header;
            header.batchFile = batch.toStdString();
            // Taken from the file on disk, so the batch must be written before this.
            header.fingerprint = dispatch::fingerprintFile(header.batchFile);
            header.layoutLabel = "Layout";
            header.messageTemplate = "Ola $par1$";
            header.bootId = dispatch::currentBootId();
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            ::localtime_r(&now, &local);
            auto journal = dispatch::SendJournal::create(dispatch::defaultDeliveryFolder(), local, header);
            dispatch::DeliveryReport report;
            report.add(batch::LineNumber(3), "5511", "0", "5511;a");
            report.add(batch::LineNumber(4), "5512", "0", "5512;b");
            report.add(batch::LineNumber(5), "5513", "0", "5513;c");
            report.add(batch::LineNumber(6), "5514", "0", "5514;d");
            // The limit lies past rows 0 and 1, the only ones submitted below; 5513 and 5514 must
            // still come out as nao_gravado.
            journal.allowThrough(ReportRow(2));
            journal.recordSubmitting(report, reportRows({0}));
            // Marked before recordOutcome, which is given only the report and the row numbers and
            // no outcome of its own.
            report.mark(ReportRow(0), dispatch::Situacao::Gravado);
            journal.recordOutcome(report, reportRows({0}));
            // No outcome follows for row 1, which is what must make 5512 incerto.
            journal.recordSubmitting(report, reportRows({1}));
        }
        run.open(activate);
        // Waits with the event loop running, since the box may come after open() has returned.
        QTRY_COMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::Error).size(), std::size_t{1});
        QVERIFY(run.dialogs.shownOf(ScriptedDialogs::Kind::Message).empty());
        const QString report = run.lastReportPath();
        QVERIFY(QFile::exists(report));
        // Drops the four characters of ".csv" to reach the name of the pendentes file.
        const QString pendentes = report.chopped(4) + QStringLiteral("-pendentes.txt");
        QVERIFY(QFile::exists(pendentes));
        const ScriptedDialogs::Box box = run.dialogs.shownOf(ScriptedDialogs::Kind::Error).front();
        QCOMPARE(box.title, QStringLiteral("Vuvaz ev OZE - Layout 2 - versão 2.0c"));
        const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
        // The counts are 1 gravado (5511), 2 nao_gravado (5513 and 5514) and 1 incerto (5512).
        QCOMPARE(box.text, text(std::string("A remessa campanha.txt") + design_texts::kWasInterruptedSeeReport) +
                               report + text("\r\n" + design_texts::countsText(1, 2, 1) + "\r\n") +
                               text(design_texts::kPendentesAt) + pendentes +
                               text(std::string("\r\n") + design_texts::kIncertoAdvice));
        // The whole list is compared, so one extra or reordered message fails. The report's path
        // is expected as the literal {report}, the pendentes' path in full.
        QCOMPARE(run.logMessages(), (QStringList{text(design_texts::kInterruptedAt) + batch,
                                                 text(design_texts::kReportAt) + QStringLiteral("{report}"),
                                                 text(design_texts::kPendentesAt) + pendentes}));
        QFile csv(report);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray csvText = csv.readAll();
        // The leading line break ties the match to the start of a row. It stops before the detalhe
        // of 5512, which is left open here.
        QVERIFY2(csvText.contains("\r\n3;5511;0;gravado;\r\n4;5512;0;incerto;"), csvText.constData());
        const QByteArray notSent = QByteArray("nao_gravado;") + design_texts::kNotSent;
        QVERIFY2(csvText.contains("\r\n5;5513;0;" + notSent + "\r\n6;5514;0;" + notSent + "\r\n"), csvText.constData());
        // The journal must be gone once its report exists.
        QVERIFY(QDir(run.entregasFolder()).entryList({QStringLiteral("*.jornal")}, QDir::Files).isEmpty());
    }
}

QTEST_MAIN(InterruptedNoticeWindowTest)
#include "InterruptedNoticeWindowTest.moc"
