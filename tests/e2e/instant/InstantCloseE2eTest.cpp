// Closing the window while an instant send runs: the close is accepted at once,
// the send carries on to its end, and the event loop ends only when it returns.
// A test of its own because it runs and ends the application's event loop.
#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

#include "DesignTexts.h"
#include "InstantFixture.h"
#include "state/RememberedState.h"

using app::ScriptedDialogs;
using instant_e2e::InstantFixture;

class InstantCloseE2eTest : public QObject {
    Q_OBJECT

private slots:
    void closingDuringASendLetsItFinish();
};

void InstantCloseE2eTest::closingDuringASendLetsItFinish() {
    InstantFixture run;
    const auto batch = instant_e2e::generateBatch(250);
    const QString path = run.writeFile("remessa.txt", batch.bytes);
    run.dialogs.queueFile(path);

    std::size_t storedAtClose = 0;
    int closesAccepted = 0;
    bool handlerReturned = false;
    bool closedBeforeHandlerReturned = false;
    const QString stateFile = app::RememberedState::defaultFilePath();
    QVERIFY(!QFile::exists(stateFile));
    QByteArray stateAtClose;
    QObject::connect(run.form.get(), &app::TForm1::closeAccepted, [&] {
        ++closesAccepted;
        storedAtClose = run.sim->server.store().calls().size();
        closedBeforeHandlerReturned = !handlerReturned;
    });
    // "Sair" is clicked once the first submission is in, from inside a log line.
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (run.sim->server.store().calls().empty()) return;
        watcher.stop();
        QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
        QFile saved(stateFile);
        if (saved.open(QIODevice::ReadOnly)) stateAtClose = saved.readAll();
    });
    QTimer::singleShot(0, run.form.get(), [&] {
        watcher.start();
        run.clickSend();
        handlerReturned = true;
    });
    // Should the loop never be asked to end, this ends it with a code of its own.
    QTimer::singleShot(120000, [] { QCoreApplication::exit(99); });

    const int code = QCoreApplication::exec();

    QCOMPARE(code, 0);
    QVERIFY(handlerReturned);
    QCOMPARE(closesAccepted, 1);
    QVERIFY(closedBeforeHandlerReturned);
    QCOMPARE(storedAtClose, std::size_t{98});
    // The state was saved by the close itself, while the send still ran.
    QVERIFY2(stateAtClose.contains("edtlogin_Text=11999990000"), stateAtClose.constData());
    // Nothing was abandoned: every message went in, the final one too, and the connection was closed.
    QCOMPARE(run.sim->server.store().calls().size(), batch.expected.size());
    // The close is told in the log when it is taken, after the first submission's line.
    QStringList log = run.logMessages();
    const QString closing = QStringLiteral("Sair : a janela fecha quando a remessa terminar");
    QCOMPARE(log.count(closing), 1);
    QVERIFY(log.indexOf(closing) > log.indexOf(QStringLiteral("Gravando em 100")));
    log.removeOne(closing);
    QCOMPARE(log, instant_e2e::expectedLog(path, batch));
    QVERIFY(!run.store->isConnected());
    // The count box opened after the close and did not wait.
    const auto boxes = run.dialogs.shownOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().text, design_texts::kInstantDone + QStringLiteral("248 registros"));
    QVERIFY(boxes.front().afterClose);
    // The window was neither deleted nor hidden under the running handler.
    QVERIFY(run.form->isVisible());
}

QTEST_MAIN(InstantCloseE2eTest)
#include "InstantCloseE2eTest.moc"
