// The log view as an operator meets it: lines wrapped at its width (checked against
// the font's own advances), resizing, selecting with the mouse and the keyboard,
// copying, the context menu, scrolling that follows the end, and what a screen
// reader is told.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "log/LocalClock.h"
#include "log/LogView.h"

namespace {

// Shows a LogView in a fixed font and size, drives it with simulated mouse, keys and resizes, and
// checks it through its own accessors, the clipboard and the accessibility interface. View gives
// each test a fresh, exposed widget and turns display rows into click points, while PaintCounter
// watches the viewport for the pacing test. The wrapping test measures every display line again
// with widthOf() instead of trusting the view's own figures. Slots ending in _data feed the slot
// of the same name, one run per row. The clipboard outlives each test, so it is cleared before a
// copy is checked.
QFont logFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(11);
    return font;
}

// The width of a text as the font measures it character by character.
qreal widthOf(const QString& text, const QFontMetricsF& metrics) {
    qreal width = 0;
    // A tab runs to the next multiple of 80 pixels: at 30 it adds 50, and at exactly 80 it adds a
    // full 80. Its width depends on what stands before it, so the sum has to run from the start of
    // the display line.
    for (const QChar c : text) width += c == u'\t' ? 80 - std::fmod(width, 80) : metrics.horizontalAdvance(c);
    return width;
}

// Strips blanks and tabs from the end only, because those may hang past the edge of a display
// line. Leading ones take up room and have to stay in the measurement.
QString trimmedRight(QString text) {
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
    return text;
}

struct View {
    app::LogView view;
    // The default size is wide enough for the short numbered lines of fill() to take one display
    // line each, so tests can treat log lines and rows as the same.
    explicit View(QSize size = QSize(400, 200)) {
        view.setFont(logFont());
        view.setFrameShape(QFrame::NoFrame);  // as Memo1
        view.resize(size);
        view.show();
        // qFatal ends the run, whereas a QVERIFY here would only return from the constructor and
        // let the test go on with a view that is not shown.
        if (!QTest::qWaitForWindowExposed(&view)) qFatal("the log view was not shown");
    }
    // Numbering starts again at 0 on each call, so a second batch needs another prefix to be told
    // apart from the first.
    void fill(int lines, const QString& prefix = QStringLiteral("linha ")) {
        for (int i = 0; i < lines; ++i) view.appendLine(prefix + QString::number(i));
    }
    // The middle of display line `row` of the viewport, at x.
    QPoint rowPoint(int row, int x) const {
        // The row counts from the top of the log, and the scroll bar's value, also in rows, is
        // taken off. With rows 13 pixels high and no scrolling, row 1 gives y = 4 + 13 + 6 = 23,
        // where 4 is the margin above the text. A row scrolled out of sight gives a point outside
        // the viewport.
        const int height = static_cast<int>(std::ceil(QFontMetricsF(view.font()).height()));
        return QPoint(x, 4 + (row - view.verticalScrollBar()->value()) * height + height / 2);
    }
    QString clipboardAfter(QKeySequence::StandardKey key) {
        // Clearing first means an empty result shows that the key copied nothing, and text left by
        // an earlier test cannot pass for a copy.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&view, QKeySequence(key));
        return QGuiApplication::clipboard()->text();
    }
};

// Counts the view's paints, and how many lines it held at the last one.
class PaintCounter : public QObject {
public:
    // The filter sits on the viewport because a scroll area draws its content there, not on the
    // view itself.
    explicit PaintCounter(app::LogView& view) : view_(view) { view.viewport()->installEventFilter(this); }
    void reset() { count = 0; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            linesAtLastPaint = view_.lineCount();
        }
        // Returning false passes the event on, so the view still paints. The filter runs before
        // that paint, and the line count is the one the paint will work from.
        return false;
    }
    int count = 0;
    // Starts at -1 so that "no paint yet" differs from a paint of an empty log. reset() leaves
    // this value alone.
    int linesAtLastPaint = -1;

private:
    app::LogView& view_;
};

QString word(int length, QChar c) {
    return QString(length, c);
}

}  // namespace

class LogViewTest : public QObject {
    Q_OBJECT

private slots:
    void wrapping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        const QString sentence =
            QStringLiteral("Analisando linha : (123) 5511999990000;Maria;Centro;;; Programação ok € ");
        QTest::newRow("short") << QStringLiteral("05/03/2024 14:07:09> Gravando em 100") << 400;
        QTest::newRow("sentence repeated") << sentence.repeated(12) << 400;
        QTest::newRow("sentence, narrow") << sentence.repeated(3) << 60;
        // With no blank anywhere, each break has to fall inside the word.
        QTest::newRow("no blank at all") << word(20000, u'W') << 400;
        // A short word between two that fit on no line makes the layout switch between breaking at
        // blanks and breaking inside a word.
        QTest::newRow("words longer than the line")
            << (word(300, u'm') + u' ' + word(5, u'i') + u' ' + word(300, u'x')) << 150;
        // The run of blanks is far wider than the line, and the three at the end must survive too,
        // since wrapping() compares the joined pieces with the whole text.
        QTest::newRow("runs of blanks") << (QStringLiteral("a") + word(500, u' ') + QStringLiteral("b c") +
                                            word(3, u' '))
                                        << 150;
        QTest::newRow("tabs") << QStringLiteral("a\tbb\tccc\tdddd\teeeee\tffffff\tggggggg\thhhhhhhh\t").repeated(4)
                              << 400;
        QTest::newRow("narrower than one character") << QStringLiteral("abc def") << 9;
        QTest::newRow("empty") << QString() << 400;
    }

    // Nothing is lost or doubled; every display line fits unless it is one
    // character; a line is broken inside a word only when the word alone does
    // not fit; a word moves down only when it would cross the edge.
    void wrapping() {
        QFETCH(QString, text);
        QFETCH(int, width);
        View v;
        // The widget needs the text width plus 8 pixels of side margins and the scroll bar. The
        // comparison of wrapWidth() below confirms the sum before anything is measured against it.
        v.view.resize(width + 8 + v.view.verticalScrollBar()->sizeHint().width(), 200);
        const qreal wrap = v.view.wrapWidth();
        QCOMPARE(wrap, qreal(width));
        v.view.appendLine(text);
        const QFontMetricsF metrics(v.view.font());
        const int rows = v.view.displayLineCount();
        // The count for a text on its own must match what was laid out;
        // resizingRewrapsAndRecounts() builds its expected totals on that.
        QCOMPARE(v.view.displayLinesFor(text), rows);
        QString joined;
        for (int row = 0; row < rows; ++row) {
            const QString piece = v.view.displayLine(row);
            joined += piece;
            const qreal pieceWidth = widthOf(trimmedRight(piece), metrics);
            // Half a pixel allows for rounding. A single character may be wider than the line,
            // because each display line has to take at least one for the layout to advance.
            QVERIFY2(pieceWidth <= wrap + 0.5 || trimmedRight(piece).size() == 1, qPrintable(piece));
            if (row + 1 == rows) break;
            const QString next = v.view.displayLine(row + 1);
            // An empty following row would add nothing to the joined text and so go unnoticed
            // there, and next.front() below needs a character.
            QVERIFY(!next.isEmpty());
            const bool brokenAtBlank = piece.back() == u' ' || piece.back() == u'\t';
            if (brokenAtBlank) {
                // The next word did not fit after this piece.
                const QString nextWord = next.section(QRegularExpression(QStringLiteral("[ \\t]")), 0, 0);
                // The piece keeps its trailing blanks here, since the next word would start after
                // them. At a wrap width of 150, a piece of 140 and a word of 15 make 155 and pass;
                // a word of 5 makes 145 and fails, as it should have stayed on the line.
                QVERIFY2(widthOf(piece + nextWord, metrics) > wrap - 0.5, qPrintable(piece));
            } else {
                // Inside a word the line must be full: one more character would have crossed the
                // edge. Pieces of 4096 characters or more are excused from this.
                QVERIFY2(widthOf(piece + next.front(), metrics) > wrap - 0.5 || piece.size() >= 4096,
                         qPrintable(piece));
                // A blank in this piece would mean the word could have moved down whole instead of
                // being split.
                QVERIFY2(!piece.contains(u' ') && !piece.contains(u'\t'), qPrintable(piece));
            }
        }
        QCOMPARE(joined, text);
    }

    void lineBreaksStartLinesOfTheirOwn() {
        View v;
        v.view.appendLine(QStringLiteral("um\r\ndois\ntrês\rquatro"));
        v.view.appendLine(QStringLiteral("cinco"));
        // "\r\n" counts as one break, and a lone "\n" or "\r" as one each, so the first call gives
        // four lines and the second adds the fifth.
        QCOMPARE(v.view.lineCount(), 5);
        QCOMPARE(v.view.displayLineCount(), 5);
        QCOMPARE(v.view.toPlainText(), QStringLiteral("um\ndois\ntrês\nquatro\ncinco"));
    }

    // Narrower lays more display lines out, wider fewer, and the count follows.
    void resizingRewrapsAndRecounts() {
        View v(QSize(600, 200));
        const QString line = QStringLiteral("palavra ").repeated(40);
        for (int i = 0; i < 20; ++i) v.view.appendLine(line);
        const int wide = v.view.displayLineCount();
        QCOMPARE(wide, 20 * v.view.displayLinesFor(line));
        v.view.resize(300, 200);
        // The new layout may arrive after resize() returns, so the test waits for the count to
        // change before comparing it exactly.
        QTRY_VERIFY(v.view.displayLineCount() > wide);
        // displayLinesFor() answers for the current width, so this expects a different total from
        // the one before the resize.
        QCOMPARE(v.view.displayLineCount(), 20 * v.view.displayLinesFor(line));
        v.view.resize(600, 200);
        QTRY_COMPARE(v.view.displayLineCount(), wide);
    }

    void mouseDragSelectsAndCtrlCCopies() {
        View v;
        v.fill(10);
        v.view.verticalScrollBar()->setValue(0);
        // x = 1 lies left of the text, so the drag starts before the first character of "linha 1".
        // x = 380 lies past the end of "linha 3", so that line is taken whole.
        QTest::mousePress(v.view.viewport(), Qt::LeftButton, {}, v.rowPoint(1, 1));
        QTest::mouseMove(v.view.viewport(), v.rowPoint(2, 200));
        QTest::mouseMove(v.view.viewport(), v.rowPoint(3, 380));
        QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, {}, v.rowPoint(3, 380));
        QCOMPARE(v.view.selectedText(), QStringLiteral("linha 1\nlinha 2\nlinha 3"));
        QCOMPARE(v.clipboardAfter(QKeySequence::Copy), QStringLiteral("linha 1\nlinha 2\nlinha 3"));
    }

    void doubleClickSelectsAWord() {
        View v;
        v.view.appendLine(QStringLiteral("Gravando em 100"));
        // The margin of 4 plus the width of "Gravando e" puts the click between the two letters of
        // "em", away from the blanks around the word.
        const QPoint onEm(4 + QFontMetricsF(v.view.font()).horizontalAdvance(QStringLiteral("Gravando e")),
                          v.rowPoint(0, 0).y());
        QTest::mouseDClick(v.view.viewport(), Qt::LeftButton, {}, onEm);
        QCOMPARE(v.view.selectedText(), QStringLiteral("em"));
    }

    void keyboardSelects_data() {
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QString>("selected");
        const auto keys = [](std::initializer_list<QKeySequence::StandardKey> list) {
            QList<QKeySequence> sequences;
            for (auto key : list) sequences << QKeySequence(key);
            return sequences;
        };
        QTest::newRow("select all") << keys({QKeySequence::SelectAll}) << QStringLiteral("linha 0\nlinha 1\nlinha 2");
        QTest::newRow("shift+right twice")
            << keys({QKeySequence::SelectNextChar, QKeySequence::SelectNextChar}) << QStringLiteral("li");
        QTest::newRow("shift+end") << keys({QKeySequence::SelectEndOfLine}) << QStringLiteral("linha 0");
        // The caret moves from the start of one line to the start of the next, so the line break
        // is part of the selection.
        QTest::newRow("shift+down") << keys({QKeySequence::SelectNextLine}) << QStringLiteral("linha 0\n");
        QTest::newRow("shift+down, shift+end") << keys({QKeySequence::SelectNextLine, QKeySequence::SelectEndOfLine})
                                               << QStringLiteral("linha 0\nlinha 1");
        QTest::newRow("to the end of the log")
            << keys({QKeySequence::SelectEndOfDocument}) << QStringLiteral("linha 0\nlinha 1\nlinha 2");
        // The move ends at the start of the next word, so the blank after "linha" is selected as
        // well.
        QTest::newRow("next word") << keys({QKeySequence::SelectNextWord}) << QStringLiteral("linha ");
        QTest::newRow("right then back") << keys({QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar})
                                         << QString();
    }

    // From a click at the start of the log, the selection keys extend the selection.
    void keyboardSelects() {
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(QString, selected);
        View v;
        v.fill(3);
        // The click puts the caret before the first character, the position every row of the table
        // counts from.
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, v.rowPoint(0, 1));
        for (const QKeySequence& key : keys) QTest::keySequence(&v.view, key);
        QCOMPARE(v.view.selectedText(), selected);
        // With an empty selection there is nothing to copy, so that row skips the clipboard.
        if (!selected.isEmpty()) QCOMPARE(v.clipboardAfter(QKeySequence::Copy), selected);
    }

    // Without the mouse: the keys move a caret, Shift extends the selection from it, and the
    // caret the operator cannot see starts from the last line shown.
    void keyboardOnlySelects_data() {
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QString>("selected");
        using K = QKeySequence;
        QTest::newRow("Ctrl+Home, Down, Shift+End")
            << QList<K>{K(Qt::CTRL | Qt::Key_Home), K(Qt::Key_Down), K(Qt::SHIFT | Qt::Key_End)}
            << QStringLiteral("linha 1");
        // End leaves the caret at 7, after "linha 0"; two steps left make it 5, and Shift+Home
        // selects characters 0 to 5.
        QTest::newRow("Ctrl+Home, End, Left twice, Shift+Home")
            << QList<K>{K(Qt::CTRL | Qt::Key_Home), K(Qt::Key_End), K(Qt::Key_Left), K(Qt::Key_Left),
                        K(Qt::SHIFT | Qt::Key_Home)}
            << QStringLiteral("linha");
        QTest::newRow("a plain key drops the selection")
            << QList<K>{K(Qt::CTRL | Qt::Key_Home), K(Qt::SHIFT | Qt::Key_End), K(Qt::Key_Right)} << QString();
        QTest::newRow("Shift+Home from the last line shown")
            << QList<K>{K(Qt::Key_End), K(Qt::SHIFT | Qt::Key_Home)} << QStringLiteral("linha 99");
        // The result is a whole line with its break, which fixes the starting caret at the
        // beginning of "linha 99", not at its end.
        QTest::newRow("Shift+Up from the last line shown")
            << QList<K>{K(Qt::SHIFT | Qt::Key_Up)} << QStringLiteral("linha 98\n");
        // "{all}" is a marker that the test replaces with the view's full text, sparing the table
        // a hundred lines.
        QTest::newRow("Ctrl+End, Shift+Ctrl+Home")
            << QList<K>{K(Qt::CTRL | Qt::Key_End), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Home)} << QStringLiteral("{all}");
    }

    void keyboardOnlySelects() {
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(QString, selected);
        View v;
        v.fill(100);
        QScrollBar* scroll = v.view.verticalScrollBar();
        // The scroll range follows the layout, so the test waits for it. Each line is one row: a
        // page of 14 rows would give a maximum of 86.
        QTRY_COMPARE(scroll->maximum(), 100 - scroll->pageStep());
        v.view.setFocus();
        for (const QKeySequence& key : keys) QTest::keySequence(&v.view, key);
        if (selected == QStringLiteral("{all}")) selected = v.view.toPlainText();
        QCOMPARE(v.view.selectedText(), selected.replace(QStringLiteral("\\n"), QStringLiteral("\n")));
        // the caret is where the view shows it
        QVERIFY(v.view.characterRect(v.view.cursorPosition()).intersects(v.view.viewport()->rect()));
    }

    // The caret is drawn while the log has the focus, and only then.
    void caretShowsWithTheFocus() {
        View v;
        v.fill(3);
        QTest::keyClick(&v.view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&v.view, Qt::Key_Right);
        v.view.setFocus();
        QTRY_VERIFY(v.view.hasFocus());
        // The rectangle is taken once and used for both pictures, so they are compared over the
        // same pixels.
        const QRect caret = v.view.characterRect(v.view.cursorPosition());
        // dark pixels in the caret's column, over the height of its line
        const auto darkInColumn = [&] {
            const QImage shot = v.view.viewport()->grab().toImage();
            int dark = 0;
            // QRect's bottom() is the last row inside the rectangle, so the loop includes it and
            // visits exactly height() pixels.
            for (int y = caret.top(); y <= caret.bottom(); ++y)
                dark += QColor(shot.pixel(caret.left(), y)).lightness() < 128 ? 1 : 0;
            return dark;
        };
        const int focused = darkInColumn();
        v.view.clearFocus();
        QTRY_VERIFY(!v.view.hasFocus());
        const int unfocused = darkInColumn();
        // One pixel of the caret's height may be missing. Without the focus the column need not be
        // free of dark pixels, as a letter can touch it, so it only has to hold fewer.
        QVERIFY2(focused >= caret.height() - 1 && unfocused < focused,
                 qPrintable(QStringLiteral("%1 dark with the focus, %2 without").arg(focused).arg(unfocused)));
    }

    void contextMenuCopiesAndSelectsAll() {
        View v;
        v.fill(3);
        const auto chooseFromMenu = [&](const QString& text, bool& copyEnabled) {
            // The timer is set before the event is sent because the menu is expected to block
            // inside sendEvent() with its own event loop, where the timer then fires. The captured
            // references and the checks after each call rely on that blocking.
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                for (QAction* action : menu->actions()) {
                    // The state is recorded on the way to the wanted entry, where the loop
                    // returns, so Copy has to come before "Select All" in the menu to be seen.
                    if (action->text().contains(QStringLiteral("Copy"))) copyEnabled = action->isEnabled();
                    if (action->text() == text) {
                        // Closing the menu ends its event loop; otherwise sendEvent() would not
                        // return.
                        menu->close();
                        action->trigger();
                        return;
                    }
                }
                // The menu is closed before the failure is reported, so that a missing entry does
                // not leave the test hanging.
                menu->close();
                QFAIL("no such action in the menu");
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, v.rowPoint(0, 10),
                                    v.view.viewport()->mapToGlobal(v.rowPoint(0, 10)));
            QApplication::sendEvent(v.view.viewport(), &event);
        };
        // Starting from true, the first check passes only if a disabled Copy was really seen. That
        // leaves false behind, so the second check likewise needs an enabled one.
        bool copyEnabled = true;
        chooseFromMenu(QStringLiteral("Select All"), copyEnabled);
        QVERIFY(!copyEnabled);
        QCOMPARE(v.view.selectedText(), QStringLiteral("linha 0\nlinha 1\nlinha 2"));
        QGuiApplication::clipboard()->clear();
        chooseFromMenu(QStringLiteral("&Copy"), copyEnabled);
        QVERIFY(copyEnabled);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("linha 0\nlinha 1\nlinha 2"));
    }

    // New lines pull the view down while it is at the end; once the operator has
    // scrolled up it stays where it is, until they scroll back to the end.
    void scrollingFollowsTheEndUnlessScrolledUp() {
        View v;
        QScrollBar* scroll = v.view.verticalScrollBar();
        v.fill(100);
        QTRY_COMPARE(scroll->maximum(), 100 - scroll->pageStep());
        QCOMPARE(scroll->value(), scroll->maximum());

        QTest::keyClick(&v.view, Qt::Key_PageUp);
        const int readingAt = scroll->value();
        QVERIFY(readingAt < scroll->maximum());
        QVERIFY(!v.view.followsEnd());
        // The 50 new lines must stretch the scroll range to 150 rows without moving the value
        // noted in readingAt.
        v.fill(50, QStringLiteral("mais "));
        QTRY_COMPARE(scroll->maximum(), 150 - scroll->pageStep());
        QCOMPARE(scroll->value(), readingAt);

        QTest::keyClick(&v.view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(scroll->value(), scroll->maximum());
        v.fill(10, QStringLiteral("fim "));
        QTRY_COMPARE(scroll->maximum(), 160 - scroll->pageStep());
        QCOMPARE(scroll->value(), scroll->maximum());
    }

    // A send logs a line and serves the events, over and over: the view paints once per
    // interval while the lines pour in, not once per line, and paints the last of them
    // once the interval has passed.
    void repaintsArePacedAndTheLastLineIsPainted() {
        View v;
        constexpr int kInterval = 100;
        v.view.setRepaintInterval(kInterval);
        PaintCounter paints(v.view);
        // Paints caused by showing the window must not count against the limit below.
        QTest::qWait(kInterval);  // the first show's paints are over
        paints.reset();

        QElapsedTimer clock;
        clock.start();
        int lines = 0;
        while (clock.elapsed() < 6 * kInterval) {
            v.view.appendLine(QStringLiteral("linha %1").arg(++lines));
            // Serving events after every line gives the view a chance to paint each time, which is
            // what the pacing has to hold back.
            QCoreApplication::processEvents();
        }
        // The real duration is used for the limit, since the last round can run past 600 ms. At
        // 600 ms the limit is 600 / 100 + 2 = 8 paints.
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(lines > 100, "too few lines to tell paced painting from painting every line");
        QVERIFY2(
            paints.count <= elapsed / kInterval + 2,
            qPrintable(QStringLiteral("%1 paints in %2 ms for %3 lines").arg(paints.count).arg(elapsed).arg(lines)));
        // Still moving while the lines come: not held back until they stop.
        QVERIFY2(paints.count >= 2, qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints.count).arg(elapsed)));

        // The paint for the last lines may still be due when the loop ends, so the test waits
        // until one has happened with all lines in the view.
        QTRY_COMPARE(paints.linesAtLastPaint, lines);
        QCOMPARE(v.view.verticalScrollBar()->value(), v.view.verticalScrollBar()->maximum());
    }

    // Where the operator scrolled up to, the same line stays on top when the width changes.
    void resizingKeepsTheLineBeingRead() {
        View v(QSize(600, 200));
        for (int i = 0; i < 60; ++i)
            v.view.appendLine(QStringLiteral("linha %1 ").arg(i) + QStringLiteral("palavra ").repeated(20));
        QScrollBar* scroll = v.view.verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        // The middle row may be the continuation of a wrapped line, so the search moves down to a
        // row where a log line begins.
        int row = scroll->maximum() / 2;
        while (!v.view.displayLine(row).startsWith(QStringLiteral("linha "))) ++row;
        scroll->setValue(row);
        const QString top = v.view.displayLine(scroll->value());
        QVERIFY(top.startsWith(QStringLiteral("linha ")));
        v.view.resize(300, 200);
        // Narrower rows hold less text, so a changed top row shows that the new layout is in
        // place.
        QTRY_VERIFY(v.view.displayLine(scroll->value()) != top);
        // The first two words name the line, for example "linha 3". The blank added after them
        // keeps "linha 30" from matching.
        QVERIFY(v.view.displayLine(scroll->value()).startsWith(top.section(u' ', 0, 1) + u' '));
        QVERIFY(!v.view.followsEnd());
    }

    void clearEmptiesTextAndSelection() {
        View v;
        v.fill(5);
        // Everything is selected first, so a selection that outlived the text would show up in the
        // checks below.
        v.view.selectAll();
        v.view.clear();
        QCOMPARE(v.view.displayLineCount(), 0);
        QCOMPARE(v.view.toPlainText(), QString());
        QVERIFY(!v.view.hasSelection());
        QCOMPARE(v.clipboardAfter(QKeySequence::Copy), QString());
        v.view.appendLine(QStringLiteral("de novo"));
        QCOMPARE(v.view.toPlainText(), QStringLiteral("de novo"));
    }

    // The log's clock: local time (here three hours behind UTC), whole seconds.
    void localClockGivesLocalTimeToTheSecond() {
        const QByteArray previous = qgetenv("TZ");
        // In this POSIX form the name stands in angle brackets and the number counts hours west of
        // UTC, so local time is UTC minus 3.
        qputenv("TZ", "<-03>3");
        app::LocalClock clock;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime first = clock.now();
        const QDateTime second = clock.now();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        // The zone is restored before the first check, because a failing one returns at once and
        // would leave it set for later tests. A null value means that TZ was not set before.
        if (previous.isNull()) qunsetenv("TZ");
        else qputenv("TZ", previous);
        QCOMPARE(first.timeSpec(), Qt::LocalTime);
        QCOMPARE(first.time().msec(), 0);
        QVERIFY(second >= first);
        // The zone is already restored here, so the date and time are read as plain UTC digits and
        // shifted by hand: 11:07:09 becomes 14:07:09.
        const QDateTime asUtc = QDateTime(first.date(), first.time(), Qt::UTC).addSecs(3 * 3600);
        // The clock drops the milliseconds, so the lower bound drops them too. Otherwise 14:07:09
        // would seem to lie before a start at 14:07:09.640.
        QVERIFY(asUtc >= before.addMSecs(-before.time().msec()));
        QVERIFY(asUtc <= after);
    }

    void screenReadersReadTheText() {
        View v;
        v.fill(3);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&v.view);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().readOnly);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        const QString all = QStringLiteral("linha 0\nlinha 1\nlinha 2");
        QCOMPARE(text->characterCount(), all.size());
        QCOMPARE(text->text(0, text->characterCount()), all);
        // text() takes a start and an end offset, mid() a start and a length, so 3 to 10 matches 7
        // characters, the line break among them.
        QCOMPARE(text->text(3, 10), all.mid(3, 7));
        QCOMPARE(accessible->text(QAccessible::Value), all);

        v.view.selectAll();
        QCOMPARE(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, all.size());

        // "linha 0" takes offsets 0 to 6 and its break 7, so 8 to 15, end not included, is exactly
        // the second line.
        text->setSelection(0, 8, 15);
        QCOMPARE(v.view.selectedText(), QStringLiteral("linha 1"));
        // The reader's pointer and the character places agree.
        for (int offset : {0, 5, 9, 20}) {
            const QRect rect = text->characterRect(offset);
            QVERIFY(rect.isValid());
            QCOMPARE(text->offsetAtPoint(rect.center()), offset);
        }
    }
};

QTEST_MAIN(LogViewTest)
#include "LogViewTest.moc"
