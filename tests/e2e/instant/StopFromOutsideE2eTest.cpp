// A stop from outside (a signal, a logout) through the window's one path for it: with the
// final box open the box closes and then the window; during a send the round trip on the
// wire finishes, nothing more goes out, the report is written and no box waits. Each case
// runs and ends the application's event loop.
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QtTest>

#include <map>
#include <string>

#include "InstantFixture.h"
#include "ReportFiles.h"
#include "state/RememberedState.h"

using app::ScriptedDialogs;
using instant_e2e::InstantFixture;

class StopFromOutsideE2eTest : public QObject {
    Q_OBJECT

private slots:
    void stopClosesTheBoxThenTheWindow_data();
    void stopClosesTheBoxThenTheWindow();
};

void StopFromOutsideE2eTest::stopClosesTheBoxThenTheWindow_data() {
    QTest::addColumn<bool>("duringTheSend");
    QTest::newRow("with the final box open") << false;
    QTest::newRow("during the send, after its first submission") << true;
}

void StopFromOutsideE2eTest::stopClosesTheBoxThenTheWindow() {
    QFETCH(bool, duringTheSend);
    InstantFixture run;
    const auto batch = instant_e2e::generateBatch(250);
    run.dialogs.queueFile(run.writeFile("remessa.txt", batch.bytes));
    const QString stateFile = app::RememberedState::defaultFilePath();

    int closesAccepted = 0;
    QObject::connect(run.form.get(), &app::TForm1::closeAccepted, [&] { ++closesAccepted; });
    int boxesAfterStop = 0;
    bool stopped = false;
    run.dialogs.setWhileOpen([&](const ScriptedDialogs::Box& box) {
        if (stopped) ++boxesAfterStop;
        if (!duringTheSend && box.kind == ScriptedDialogs::Kind::Message) {
            stopped = true;
            run.form->stopFromOutside();
        }
    });
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!duringTheSend || run.sim->server.store().calls().empty()) return;
        watcher.stop();
        stopped = true;
        run.form->stopFromOutside();
    });
    bool handlerReturned = false;
    QTimer::singleShot(0, run.form.get(), [&] {
        watcher.start();
        run.clickSend();
        handlerReturned = true;
    });
    QTimer::singleShot(120000, [] { QCoreApplication::exit(99); });

    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(handlerReturned);
    QCOMPARE(closesAccepted, 1);
    QCOMPARE(boxesAfterStop, 0);
    QFile saved(stateFile);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("edtlogin_Text=11999990000"));

    const QString report = run.lastReportPath();
    QVERIFY(!report.isEmpty());
    QCOMPARE(QDir(run.entregasFolder()).entryList({QStringLiteral("*.jornal")}, QDir::Files).size(), 0);
    std::map<std::string, int> situacoes;
    for (const auto& row : testing_support::reportRows(report.toStdString())) ++situacoes[row[3]];
    const auto stored = static_cast<int>(run.sim->server.store().calls().size());
    QCOMPARE(situacoes["gravado"], stored);
    if (duringTheSend) {
        // The round trip under way went in, nothing after it.
        QCOMPARE(stored, 98);
        QCOMPARE(situacoes["nao_gravado"], 248 - 98);
        QVERIFY(run.logMessages().contains(QStringLiteral("Remessa interrompida : nada mais sera enviado")));
    } else {
        QCOMPARE(stored, 248);
    }
}

QTEST_MAIN(StopFromOutsideE2eTest)
#include "StopFromOutsideE2eTest.moc"
