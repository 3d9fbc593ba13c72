// The window while a round trip is on the wire: a link that holds every reply, and the
// operator's wheel, a repaint and a click on "Sair" served before the reply comes, with
// the store and the log as they would be on a quick link.
// A test of its own because it runs and ends the application's event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include "DesignTexts.h"
#include "InstantFixture.h"

using app::ScriptedDialogs;
using instant_e2e::InstantFixture;

namespace {

// Paint events of one widget, counted while `onTheWire` says a round trip is out.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<bool()> onTheWire) : QObject(widget), onTheWire_(std::move(onTheWire)) {
        widget->installEventFilter(this);
    }
    int paintsOnTheWire = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && onTheWire_()) ++paintsOnTheWire;
        return false;
    }

private:
    std::function<bool()> onTheWire_;
};

}  // namespace

class RoundTripServingTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowServesItsControlsWhileAReplyIsHeld();
};

void RoundTripServingTest::theWindowServesItsControlsWhileAReplyIsHeld() {
    InstantFixture run;
    const auto batch = instant_e2e::generateBatch(250);
    const QString path = run.writeFile("remessa.txt", batch.bytes);
    run.dialogs.queueFile(path);
    auto* memo = run.form->findChild<app::LogView*>("Memo1");
    QWidget* viewport = memo->viewport();
    auto& faults = run.sim->server.faults();
    const QString hundredth = QStringLiteral("Gravando em 100");

    // Once the operator acted, until the first submission's reply is in.
    bool acted = false;
    const auto firstOnTheWire = [&] { return acted && run.sim->server.store().calls().empty(); };
    auto* paints = new PaintWatch(viewport, firstOnTheWire);

    bool scrolledOnTheWire = false;
    int callsAtSair = -1;
    QElapsedTimer sinceHundredth;
    QObject::connect(run.form.get(), &app::TForm1::closeAccepted,
                     [&] { callsAtSair = static_cast<int>(run.sim->server.store().calls().size()); });
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QStringList log = run.logMessages();
        if (acted) {
            if (firstOnTheWire() && !memo->followsEnd()) scrolledOnTheWire = true;
            return;
        }
        if (log.isEmpty() || log.last() != hundredth) return;
        if (!sinceHundredth.isValid()) sinceHundredth.start();
        // Well after the line, so the round trip is out: a blocked window would not get here.
        if (sinceHundredth.elapsed() < 300 || !run.sim->server.store().calls().empty()) return;
        acted = true;
        faults.delayReplies(std::chrono::milliseconds(0));  // the rest goes quickly
        const QPoint at(viewport->width() / 2, viewport->height() / 2);
        QCoreApplication::postEvent(viewport, new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(),
                                                              QPoint(0, 3 * QWheelEvent::DefaultDeltasPerStep),
                                                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
    });
    // Every reply is held until the operator has acted (the session's own ones too).
    faults.delayReplies(std::chrono::milliseconds(1500));
    bool handlerReturned = false;
    QTimer::singleShot(0, run.form.get(), [&] {
        watcher.start();
        run.clickSend();
        handlerReturned = true;
        // A window that never served the click has no close to end the loop with.
        if (!acted) QCoreApplication::exit(98);
    });
    QTimer::singleShot(120000, [] { QCoreApplication::exit(99); });

    const int code = QCoreApplication::exec();

    QCOMPARE(code, 0);
    QVERIFY(handlerReturned);
    QVERIFY(acted);
    // Served before the reply: the click, the wheel and the repaint it asked for.
    QCOMPARE(callsAtSair, 0);
    QVERIFY(scrolledOnTheWire);
    QVERIFY(paints->paintsOnTheWire > 0);

    // The store and the log are what a quick link gives, the close's line aside.
    const auto calls = run.calls();
    QCOMPARE(calls.size(), batch.expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].phone, batch.expected[i].first);
        QCOMPARE(calls[i].message, batch.expected[i].second);
    }
    QCOMPARE(run.batchSizes(), (std::vector<std::size_t>{98, 100, 50}));
    QStringList expected = instant_e2e::expectedLog(path, batch);
    expected.insert(expected.indexOf(hundredth) + 1, QStringLiteral("Sair : a janela fecha quando a remessa terminar"));
    QCOMPARE(run.logMessages(), expected);
    QVERIFY(!run.store->isConnected());
    const auto boxes = run.dialogs.shownOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().text, design_texts::kInstantDone + QStringLiteral("248 registros"));
}

QTEST_MAIN(RoundTripServingTest)
#include "RoundTripServingTest.moc"
