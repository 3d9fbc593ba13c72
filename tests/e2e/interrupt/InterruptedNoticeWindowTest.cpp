// The window at the next start after a send that died without its report: the report
// is made from the journal before anything can be sent, and the operator is told.
#include <QtTest>

#include <ctime>

#include "WindowRun.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/FileFingerprint.h"
#include "dispatch/SendJournal.h"

using app::ScriptedDialogs;

// Plants a journal by hand in the delivery folder, as a send that stopped after its first
// recipient would leave it, then opens the window over it. The one test slot then checks the
// message box, the two log lines, the CSV report and that no journal remains. The order matters:
// the journal object lives in an inner block so that it is gone before the window opens.
class InterruptedNoticeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theNextStartTellsOfTheInterruptedSend();
};

void InterruptedNoticeWindowTest::theNextStartTellsOfTheInterruptedSend() {
    window_test::WindowRun run;
    const QString batch = run.writeFile(QStringLiteral("campanha.txt"), "Layout\r\nOla $par1$\r\n5511;a\r\n5512;b\r\n");
    {
        // A send that got its first recipient out and was killed.
        dispatch::JournalHeader header;
        header.batchFile = batch.toStdString();
        header.fingerprint = dispatch::fingerprintFile(header.batchFile);
        header.layoutLabel = "Layout";
        header.messageTemplate = "Ola $par1$";
        header.bootId = dispatch::currentBootId();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        auto journal = dispatch::SendJournal::create(dispatch::defaultDeliveryFolder(), local, header);
        dispatch::DeliveryReport report;
        report.add(3, "5511", "0", "5511;a");
        report.add(4, "5512", "0", "5512;b");
        journal.allowThrough(1);
        // Only index 0 is recorded, as submitting and then as gravado. Index 1 gets no entry of
        // its own, which is why its report row reads nao_gravado with "nao enviado".
        journal.recordSubmitting(report, {0});
        report.mark(0, dispatch::Situacao::Gravado);
        journal.recordOutcome(report, {0});
    }
    run.open(/*activate=*/true);
    // Polls, since the box may come from the event loop after open() has returned.
    QTRY_COMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::Message).size(), std::size_t{1});
    const QString report = run.lastReportPath();
    QVERIFY(QFile::exists(report));
    QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message).front(),
             QStringLiteral("A remessa campanha.txt foi interrompida; confira o relatorio de entrega : ") + report);
    QCOMPARE(run.logMessages(), (QStringList{QStringLiteral("Remessa interrompida : ") + batch,
                                             QStringLiteral("Relatorio de entrega : {report}")}));
    QFile csv(report);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    QVERIFY(text.contains("\r\n3;5511;0;gravado;\r\n4;5512;0;nao_gravado;nao enviado\r\n"));
    QVERIFY(QDir(run.entregasFolder()).entryList({QStringLiteral("*.jornal")}, QDir::Files).isEmpty());
}

QTEST_MAIN(InterruptedNoticeWindowTest)
#include "InterruptedNoticeWindowTest.moc"
