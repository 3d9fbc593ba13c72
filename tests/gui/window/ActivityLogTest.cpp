// The activity log: line format, the midnight rule, event dispatching and the
// 1000 display-line capacity counted as the view lays lines out.
#include <QCheckBox>
#include <QLocale>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <vector>

#include "WindowFixture.h"
#include "app/FormPort.h"
#include "dispatch/SendPort.h"
#include "log/LogView.h"

namespace {

QDateTime at(int hour, int minute, int second, int millisecond = 0) {
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second, millisecond));
}

// Display lines of the view as its own wrapping counts them.
int displayLines(app::LogView* memo) {
    return memo->displayLineCount();
}

QString lastLine(app::LogView* memo) {
    return memo->lineCount() == 0 ? QString() : memo->line(memo->lineCount() - 1);
}

// For every paint of the view: its last line if that line is in the painted rows, else empty.
struct PaintRecorder : QObject {
    app::LogView& memo;
    QStringList painted;
    explicit PaintRecorder(app::LogView& view) : memo(view) { memo.viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QScrollBar* scroll = memo.verticalScrollBar();
            const bool inView =
                memo.displayLineCount() > 0 && memo.displayLineCount() - 1 < scroll->value() + scroll->pageStep();
            painted << (inView ? lastLine(&memo) : QString());
        }
        return false;
    }
};

}  // namespace

class ActivityLogTest : public QObject {
    Q_OBJECT

    struct Log : WindowFixture {
        app::LogView* memo;
        Log() : memo(child<app::LogView>("Memo1")) {
            form.setClock([] { return at(14, 7, 9); });
            form.show();
            if (!QTest::qWaitForWindowExposed(&form)) qFatal("Form1 was not shown");
        }
        void fill(int lines) {
            for (int i = 0; i < lines; ++i) form.LogLine(QStringLiteral("linha %1").arg(i));
        }
        // A message whose log line (at the fixed clock) the view, at its present
        // width, lays out on exactly `wanted` lines.
        QString messageOnLines(int wanted) {
            QString message;
            for (int words = 1; words < 2000; ++words) {
                message += QStringLiteral("palavra ");
                const int lines = memo->displayLinesFor(QStringLiteral("05/03/2024 14:07:09> ") + message);
                if (lines == wanted) return message;
                if (lines > wanted) break;
            }
            qFatal("no message fits on %d lines", wanted);
        }
    };

private slots:
    void lineFormat_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("afternoon") << at(14, 7, 9) << "Gravando em 100"
                                   << "05/03/2024 14:07:09> Gravando em 100";
        QTest::newRow("midnight") << at(0, 0, 0) << "Gravando em 100"
                                  << "05/03/2024> Gravando em 100";
        QTest::newRow("midnight and a half") << at(0, 0, 0, 500) << "x"
                                             << "05/03/2024> x";
        QTest::newRow("one second past") << at(0, 0, 1) << "x"
                                         << "05/03/2024 00:00:01> x";
        QTest::newRow("a minute past") << at(0, 1, 0) << "x"
                                       << "05/03/2024 00:01:00> x";
        QTest::newRow("an hour past") << at(1, 0, 0) << "x"
                                      << "05/03/2024 01:00:00> x";
        QTest::newRow("last second") << at(23, 59, 59, 999) << "x"
                                     << "05/03/2024 23:59:59> x";
        QTest::newRow("empty message") << at(9, 5, 3) << ""
                                       << "05/03/2024 09:05:03> ";
        QTest::newRow("blanks kept") << at(9, 5, 3) << "  dois  "
                                     << "05/03/2024 09:05:03>   dois  ";
        QTest::newRow("single digits padded") << QDateTime(QDate(987, 1, 2), QTime(3, 4, 5)) << "x"
                                              << "02/01/0987 03:04:05> x";
    }

    void lineFormat() {
        QFETCH(QDateTime, now);
        QFETCH(QString, message);
        QFETCH(QString, line);
        Log log;
        log.form.setClock([now] { return now; });
        log.form.LogLine(QStringLiteral("antes"));
        log.form.LogLine(message);
        QCOMPARE(log.memo->lineCount(), 2);
        QCOMPARE(lastLine(log.memo), line);
    }

    // The timestamp text is kept for the second it names; each new second, day or
    // a clock set back gives its own.
    void consecutiveLinesEachCarryTheirSecond() {
        Log log;
        const QDate day(2024, 3, 5);
        const QDate next = day.addDays(1);
        const std::pair<QDateTime, QString> calls[] = {
            {QDateTime(day, QTime(14, 7, 9, 100)), "05/03/2024 14:07:09> x"},
            {QDateTime(day, QTime(14, 7, 9, 900)), "05/03/2024 14:07:09> x"},
            {QDateTime(day, QTime(14, 7, 10, 0)), "05/03/2024 14:07:10> x"},
            {QDateTime(day, QTime(23, 59, 59, 999)), "05/03/2024 23:59:59> x"},
            {QDateTime(next, QTime(0, 0, 0, 500)), "06/03/2024> x"},
            {QDateTime(next, QTime(0, 0, 0, 999)), "06/03/2024> x"},
            {QDateTime(next, QTime(0, 0, 1, 0)), "06/03/2024 00:00:01> x"},
            {QDateTime(QDate(2024, 4, 6), QTime(0, 0, 1, 0)), "06/04/2024 00:00:01> x"},
            {QDateTime(day, QTime(14, 7, 9, 0)), "05/03/2024 14:07:09> x"},
        };
        for (const auto& [now, line] : calls) {
            log.form.setClock([now] { return now; });
            log.form.LogLine(QStringLiteral("x"));
            QCOMPARE(lastLine(log.memo), line);
        }
    }

    // Whatever the regional settings were, the log keeps day/month/year and a 24-hour clock.
    void formatsIgnoreTheSystemLocale() {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        {
            Log log;
            log.form.setClock([] { return at(21, 30, 0); });
            log.form.LogLine(QStringLiteral("x"));
            QCOMPARE(lastLine(log.memo), QStringLiteral("05/03/2024 21:30:00> x"));
            QCOMPARE(QLocale().toString(1.5), QStringLiteral("1.5"));
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            Log log;
            QCOMPARE(QLocale().toString(1.5), QStringLiteral("1.5"));
        }
        QLocale::setDefault(previous);
    }

    void windowPortLinesArriveInTheCodePage() {
        Log log;
        app::FormPort formPort(log.form);
        dispatch::SendPort& port = formPort;
        port.logLine("Programa\xe7\xe3o \x80 ok");
        QCOMPARE(lastLine(log.memo), QStringLiteral("05/03/2024 14:07:09> Programação € ok"));
    }

    void capacity_data() {
        QTest::addColumn<int>("before");        // short lines already logged
        QTest::addColumn<int>("messageLines");  // display lines of the next message
        QTest::addColumn<int>("after");         // display lines left by that call
        QTest::newRow("999 + 1 keeps 1000") << 999 << 1 << 1000;
        QTest::newRow("1000 + 1 empties") << 1000 << 1 << 0;
        QTest::newRow("997 + wrapped 3 keeps 1000") << 997 << 3 << 1000;
        QTest::newRow("998 + wrapped 3 empties") << 998 << 3 << 0;
        QTest::newRow("wrapped 2 in an empty log") << 0 << 2 << 2;
    }

    void capacity() {
        QFETCH(int, before);
        QFETCH(int, messageLines);
        QFETCH(int, after);
        Log log;
        const QString message = messageLines == 1 ? QStringLiteral("curta") : log.messageOnLines(messageLines);
        log.fill(before);
        QCOMPARE(displayLines(log.memo), before);
        log.form.LogLine(message);
        QCOMPARE(displayLines(log.memo), after);
        QCOMPARE(log.form.logLineCount(), after);
        if (after == 0) {
            QVERIFY(log.memo->toPlainText().isEmpty());
            log.form.LogLine(QStringLiteral("de novo"));
            QCOMPARE(log.memo->lineCount(), 1);
            QCOMPARE(lastLine(log.memo), QStringLiteral("05/03/2024 14:07:09> de novo"));
        } else {
            QVERIFY(lastLine(log.memo).endsWith(message));
        }
    }

    // The line that goes over the limit is on screen while events are dispatched:
    // painted, even when the line before it was painted a moment ago.
    void overflowingLineIsShownBeforeTheLogEmpties() {
        Log log;
        log.fill(999);
        PaintRecorder paints(*log.memo);
        log.form.LogLine(QStringLiteral("a milésima"));
        QString seenDuringDispatch;
        QMetaObject::invokeMethod(
            &log.form, [&] { seenDuringDispatch = lastLine(log.memo); }, Qt::QueuedConnection);
        log.form.LogLine(QStringLiteral("a milésima primeira"));
        QCOMPARE(seenDuringDispatch, QStringLiteral("05/03/2024 14:07:09> a milésima primeira"));
        QVERIFY(paints.painted.contains(QStringLiteral("05/03/2024 14:07:09> a milésima primeira")));
        QVERIFY(log.memo->toPlainText().isEmpty());
    }

    // Another control's handler runs inside the log line, before the caller goes on.
    void pendingClicksRunInsideTheLogLine() {
        Log log;
        QMetaObject::invokeMethod(log.child<QCheckBox>("CheckBox1"), &QCheckBox::click, Qt::QueuedConnection);
        log.form.LogLine(QStringLiteral("Gravando em 100"));
        QVERIFY(log.child<QCheckBox>("CheckBox1")->isChecked());
        QVERIFY(log.child("Button5")->isEnabled());
    }

    // During a send every log line serves the operator's input: a turn of the wheel up,
    // or a key, takes the view off the end, and the lines that follow leave it there.
    void scrolledUpDuringASendStaysPut_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("PageUp") << "PageUp";
        QTest::newRow("scroll bar dragged") << "bar";
    }

    void scrolledUpDuringASendStaysPut() {
        QFETCH(QString, how);
        Log log;
        QScrollBar* scroll = log.memo->verticalScrollBar();
        for (int i = 0; i < 200; ++i) log.form.LogLine(QStringLiteral("Linha %1").arg(i));
        QTRY_VERIFY(scroll->maximum() > 150);
        QCOMPARE(scroll->value(), scroll->maximum());
        // Served by the next log line's dispatch, as the operator's input is during a send.
        QWidget* viewport = log.memo->viewport();
        if (how == "wheel") {
            const QPoint at(viewport->width() / 2, viewport->height() / 2);
            QCoreApplication::postEvent(viewport,
                                        new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(),
                                                        QPoint(0, 3 * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                                                        Qt::NoModifier, Qt::NoScrollPhase, false));
        } else if (how == "PageUp") {
            log.memo->setFocus();
            QCoreApplication::postEvent(log.memo, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier));
        } else {
            QMetaObject::invokeMethod(
                scroll, [scroll] { scroll->setValue(scroll->value() - 20); }, Qt::QueuedConnection);
        }
        log.form.LogLine(QStringLiteral("durante"));
        const int readingAt = scroll->value();
        QVERIFY(readingAt < scroll->maximum());
        for (int i = 0; i < 100; ++i) log.form.LogLine(QStringLiteral("Entrega %1").arg(i));
        QTest::qWait(50);
        QCOMPARE(scroll->value(), readingAt);
        QVERIFY(!log.memo->followsEnd());
    }

    // After a long send the operator pages back through the log: each Page Up or Page
    // Down turns the view a whole page and takes the caret a page along, Shift selecting
    // what it passed; at either end the caret stops at the first or the last line.
    void pageKeysMoveAPageEach() {
        struct Press {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        struct Case {
            const char* name;
            std::vector<Press> presses;
            int pagesUp;  // where the view ends, in pages from the end
            bool selects;
        };
        const Case cases[] = {
            {"one Page Up", {{Qt::Key_PageUp, {}}}, 1, false},
            {"three Page Up", {{Qt::Key_PageUp, {}}, {Qt::Key_PageUp, {}}, {Qt::Key_PageUp, {}}}, 3, false},
            {"Page Up twice, Page Down once",
             {{Qt::Key_PageUp, {}}, {Qt::Key_PageUp, {}}, {Qt::Key_PageDown, {}}},
             1,
             false},
            {"Shift+Page Up twice",
             {{Qt::Key_PageUp, Qt::ShiftModifier}, {Qt::Key_PageUp, Qt::ShiftModifier}},
             2,
             true},
        };
        for (const Case& c : cases) {
            Log log;
            QScrollBar* scroll = log.memo->verticalScrollBar();
            log.fill(300);
            QTRY_COMPARE(scroll->maximum(), 300 - scroll->pageStep());
            const int page = scroll->pageStep();
            QVERIFY2(page > 5, c.name);
            QTest::mouseClick(log.memo->viewport(), Qt::LeftButton, {},
                              QPoint(10, log.memo->viewport()->height() - 8));  // the last line shown
            const int caretRow = log.memo->cursorPosition().line;
            QVERIFY2(caretRow >= 300 - 2, c.name);
            for (const Press& press : c.presses) QTest::keyClick(log.memo, press.key, press.modifiers);
            QCOMPARE(scroll->value(), scroll->maximum() - c.pagesUp * page);
            QCOMPARE(log.memo->cursorPosition().line, caretRow - c.pagesUp * page);
            QCOMPARE(log.memo->hasSelection(), c.selects);
        }
        // From near the top, Page Up goes to the first line and Page Down to the last.
        Log log;
        log.fill(300);
        QScrollBar* scroll = log.memo->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        QTest::keyClick(log.memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(log.memo, Qt::Key_Down);
        QTest::keyClick(log.memo, Qt::Key_PageUp);
        QCOMPARE(log.memo->cursorPosition(), app::LogView::Position{});
        QCOMPARE(scroll->value(), 0);
        for (int i = 0; i < 300 / scroll->pageStep() + 1; ++i) QTest::keyClick(log.memo, Qt::Key_PageDown);
        QCOMPARE(log.memo->cursorPosition().line, 299);
        QCOMPARE(scroll->value(), scroll->maximum());
    }

    // Lines that wrap only at the new width count with their new number of lines.
    void narrowerViewCountsAgain_data() {
        QTest::addColumn<bool>("narrower");
        QTest::addColumn<int>("after");
        QTest::newRow("same width keeps") << false << 601;
        QTest::newRow("narrower empties") << true << 0;
    }

    void narrowerViewCountsAgain() {
        QFETCH(bool, narrower);
        QFETCH(int, after);
        Log log;
        // The longest message still on one line at the full width.
        const QString message = log.messageOnLines(2).chopped(QStringLiteral("palavra ").size());
        for (int i = 0; i < 600; ++i) log.form.LogLine(message);
        QCOMPARE(displayLines(log.memo), 600);
        if (narrower) {
            log.form.setMinimumSize(0, 0);  // the log's wrapping, not the window's limits
            log.form.resize(log.form.width() / 2, log.form.height());
            QTRY_VERIFY(displayLines(log.memo) >= 1200);
        }
        log.form.LogLine(QStringLiteral("curta"));
        QCOMPARE(displayLines(log.memo), after);
    }

    // A burst of lines is painted at most once per frame, but once it ends the view
    // is painted with the newest line; nothing stays unpainted.
    void heldBackLinesArePaintedWhenTheBurstEnds() {
        Log log;
        log.fill(300);
        PaintRecorder paints(*log.memo);
        const QString last = QStringLiteral("05/03/2024 14:07:09> a \u00faltima");
        log.fill(300);
        log.form.LogLine(QStringLiteral("a \u00faltima"));
        QTRY_VERIFY(paints.painted.contains(last));
        QVERIFY(paints.painted.size() < 300);
        QCOMPARE(lastLine(log.memo), last);
    }

    void newestLineIsInView() {
        Log log;
        log.fill(300);
        QScrollBar* scroll = log.memo->verticalScrollBar();
        QTRY_COMPARE(scroll->maximum(), displayLines(log.memo) - scroll->pageStep());
        QVERIFY(scroll->maximum() > 0);
        QCOMPARE(scroll->value(), scroll->maximum());
    }
};

QTEST_MAIN(ActivityLogTest)
#include "ActivityLogTest.moc"
