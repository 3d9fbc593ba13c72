// The log view's input: selecting with the mouse and the keyboard (a caret that the
// keys move, Shift extending from it), copying and the context menu.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "log/LogView.h"
#include "log/LogWrap.h"

namespace app {

namespace {

// Turns mouse and key events into two positions, anchor_ and cursor_, whose difference is the
// selection. Presses, drags, timer ticks and keys end in moveCursor(), which takes the anchor
// along unless the selection is being extended. A drag past the top or bottom edge starts a timer
// that goes on scrolling and extending from the last pointer position. For keys, moved() works out
// the target from the caret, and keyPressEvent() then scrolls the view to it. desiredX_ links
// successive vertical moves, so their order with the resets matters.
constexpr int kAutoScrollInterval = 50;

// The caret's move for a selecting key: the same key without Shift.
QKeySequence::StandardKey plainMove(QKeySequence::StandardKey select) {
    switch (select) {
        case QKeySequence::SelectPreviousChar: return QKeySequence::MoveToPreviousChar;
        case QKeySequence::SelectNextChar: return QKeySequence::MoveToNextChar;
        case QKeySequence::SelectPreviousWord: return QKeySequence::MoveToPreviousWord;
        case QKeySequence::SelectNextWord: return QKeySequence::MoveToNextWord;
        case QKeySequence::SelectPreviousLine: return QKeySequence::MoveToPreviousLine;
        case QKeySequence::SelectNextLine: return QKeySequence::MoveToNextLine;
        case QKeySequence::SelectStartOfLine: return QKeySequence::MoveToStartOfLine;
        case QKeySequence::SelectEndOfLine: return QKeySequence::MoveToEndOfLine;
        case QKeySequence::SelectPreviousPage: return QKeySequence::MoveToPreviousPage;
        case QKeySequence::SelectNextPage: return QKeySequence::MoveToNextPage;
        // A row added to the table in keyPressEvent() needs its case here too, or its key without
        // Shift would not move the caret.
        default: return QKeySequence::UnknownKey;
    }
}

}  // namespace

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Position at = positionAt(event->position().toPoint());
    // Shift leaves the anchor where it was, so a Shift+click selects from there to the pointer.
    moveCursor(at, event->modifiers().testFlag(Qt::ShiftModifier));
    dragging_ = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) return;
    // Kept because a timer tick carries no pointer position; autoScroll() reads this one while the
    // mouse rests outside.
    dragPoint_ = event->position().toPoint();
    moveCursor(positionAt(dragPoint_), true);
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    // Starting it only when idle matters: a restart on each mouse move would keep putting the next
    // tick off.
    if (outside && !autoScroll_.isActive()) autoScroll_.start(kAutoScrollInterval, this);
    else if (!outside) autoScroll_.stop();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    autoScroll_.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only platforms with a separate mouse selection, such as X11, get the text here; the ordinary
    // clipboard changes through copy() alone.
    if (hasSelection() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lines_.empty()) return;
    // The word under the pointer: everything between two blanks.
    const Position at = positionAt(event->position().toPoint());
    const QString& text = line(at.line);
    // Both ends grow outwards from the pointer. In "ab cd" a position at column 4 gives 3 to 5; at
    // column 2, on the blank, start goes back to 0 and end stays, so the word before it is
    // selected.
    int start = at.column;
    int end = at.column;
    while (start > 0 && !isBlank(text[start - 1].unicode())) --start;
    while (end < text.size() && !isBlank(text[end].unicode())) ++end;
    setSelection({at.line, start}, {at.line, end});
    // Moves made before the button is released then leave the selected word as it is.
    dragging_ = false;
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != autoScroll_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    autoScroll();
}

void LogView::autoScroll() {
    QScrollBar* bar = verticalScrollBar();
    if (dragPoint_.y() < 0) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (dragPoint_.y() >= viewport()->height()) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The pointer has not moved but the text under it has, so the position must be looked up after
    // the scroll step, not before.
    moveCursor(positionAt(dragPoint_), true);
}

void LogView::moveCursor(Position to, bool extend) {
    cursor_ = to;
    // Equal anchor and cursor mean no selection, so a plain move also drops the old one.
    if (!extend) anchor_ = to;
    selectionChanged();
}

LogView::Position LogView::moved(Position from, int key, bool word) const {
    // The line index is not checked here: from must lie in an existing line, which keyPressEvent()
    // ensures by returning early on an empty log.
    const QString& text = line(from.line);
    const int length = static_cast<int>(text.size());
    const int row = rowOf(from);
    switch (key) {
        case Qt::Key_Left:
            // At the start of a line the caret goes to the end of the line before, and at the very
            // start of the text it stays. Inside a line it steps over a surrogate pair as one
            // character, two units at once, so it never stops between the halves.
            if (from.column == 0)
                return from.line == 0 ? from : Position{from.line - 1, static_cast<int>(line(from.line - 1).size())};
            if (!word)
                return {from.line, from.column - (from.column > 1 && text[from.column - 1].isLowSurrogate() ? 2 : 1)};
            while (from.column > 0 && isBlank(text[from.column - 1].unicode())) --from.column;
            while (from.column > 0 && !isBlank(text[from.column - 1].unicode())) --from.column;
            return from;
        case Qt::Key_Right:
            // The end of a line leads to the start of the next. By words, the rest of the word is
            // skipped first and then the blanks: in "ab cd" column 0 goes to 3, whereas Left skips
            // blanks first and stops at a word's start.
            if (from.column == length) return from.line + 1 == lineCount() ? from : Position{from.line + 1, 0};
            if (!word)
                return {from.line,
                        from.column + (text[from.column].isHighSurrogate() && from.column + 1 < length ? 2 : 1)};
            while (from.column < length && !isBlank(text[from.column].unicode())) ++from.column;
            while (from.column < length && isBlank(text[from.column].unicode())) ++from.column;
            return from;
        // Home and End work on the display row, so in a wrapped line they stop at the wrap and not
        // at the line's own ends.
        case Qt::Key_Home: return rowStart(row);
        case Qt::Key_End: return rowEnd(row);
        default: break;
    }
    // Up and down by rows, keeping the column's x where it can. The target row is taken
    // by its number, not by a point in the viewport: a page away lies outside it.
    const int step = key == Qt::Key_PageUp || key == Qt::Key_PageDown ? visibleRows() : 1;
    const int target = key == Qt::Key_Up || key == Qt::Key_PageUp ? row - step : row + step;
    if (target < 0) return {};
    if (target >= rows_) return {lineCount() - 1, static_cast<int>(lines_.back().text.size())};
    // Both sources of x are viewport coordinates that include the margin, while positionInRow()
    // measures from the text's left edge; an x of 104 becomes 100.
    const qreal x = desiredX_ >= 0 ? desiredX_ : characterRect(from).left();
    return positionInRow(target, x - kMargin);
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    struct Extension {
        QKeySequence::StandardKey sequence;
        int key;
        bool word;
    };
    static constexpr Extension extensions[] = {
        {QKeySequence::SelectPreviousChar, Qt::Key_Left, false},
        {QKeySequence::SelectNextChar, Qt::Key_Right, false},
        {QKeySequence::SelectPreviousWord, Qt::Key_Left, true},
        {QKeySequence::SelectNextWord, Qt::Key_Right, true},
        {QKeySequence::SelectPreviousLine, Qt::Key_Up, false},
        {QKeySequence::SelectNextLine, Qt::Key_Down, false},
        {QKeySequence::SelectStartOfLine, Qt::Key_Home, false},
        {QKeySequence::SelectEndOfLine, Qt::Key_End, false},
        {QKeySequence::SelectPreviousPage, Qt::Key_PageUp, false},
        {QKeySequence::SelectNextPage, Qt::Key_PageDown, false},
    };
    // Must stay ahead of everything below, which indexes lines_ and calls lines_.back().
    if (lines_.empty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A caret the operator cannot see starts from what they see: the last line shown.
    const auto fromWhatIsShown = [this] {
        const int row = rowOf(cursor_);
        const int top = verticalScrollBar()->value();
        // With top 20 and 10 visible rows, a caret on rows 20 to 29 stays; one on row 5 moves to
        // the start of row 29.
        if (row >= top && row < top + visibleRows()) return;
        const Position shown = rowStart(std::min(rows_ - 1, top + visibleRows() - 1));
        // An existing selection keeps its anchor, so Shift still extends it. Without one the
        // anchor must come along, or the jump itself would select text.
        if (!hasSelection()) anchor_ = shown;
        cursor_ = shown;
    };
    // With Shift the keys extend the selection from the caret, without it they move the
    // caret; either way the view follows the caret.
    for (const Extension& extension : extensions) {
        const QKeySequence::StandardKey plain = plainMove(extension.sequence);
        const bool extend = event->matches(extension.sequence);
        if (!extend && !event->matches(plain)) continue;
        fromWhatIsShown();
        const bool vertical = extension.key == Qt::Key_Up || extension.key == Qt::Key_Down ||
                              extension.key == Qt::Key_PageUp || extension.key == Qt::Key_PageDown;
        // Set by the first vertical key and kept by those after it, so crossing a short row does
        // not lose the column. It has to follow fromWhatIsShown(), which may have moved the caret.
        if (vertical && desiredX_ < 0) desiredX_ = characterRect(cursor_).left();
        const Position to = moved(cursor_, extension.key, extension.word);
        if (!vertical) desiredX_ = -1;
        moveCursor(to, extend);
        // A page key turns the view a page too, so the caret keeps its place on the screen.
        if (extension.key == Qt::Key_PageUp || extension.key == Qt::Key_PageDown) {
            QScrollBar* bar = verticalScrollBar();
            // The scroll bar counts display rows, so with 10 visible rows a caret on row 23 under
            // top 20 goes to row 33 under top 30. Near the ends the bar stops at its range.
            bar->setValue(bar->value() + (extension.key == Qt::Key_PageUp ? -visibleRows() : visibleRows()));
        }
        scrollToPosition(cursor_);
        return;
    }
    const bool toStart =
        event->matches(QKeySequence::SelectStartOfDocument) || event->matches(QKeySequence::MoveToStartOfDocument);
    const bool toEnd =
        event->matches(QKeySequence::SelectEndOfDocument) || event->matches(QKeySequence::MoveToEndOfDocument);
    if (toStart || toEnd) {
        const bool extend =
            event->matches(QKeySequence::SelectStartOfDocument) || event->matches(QKeySequence::SelectEndOfDocument);
        desiredX_ = -1;
        // The target does not depend on the caret, so fromWhatIsShown() is not needed, and Shift
        // extends from the anchor even when it is out of view.
        moveCursor(toStart ? Position{} : Position{lineCount() - 1, static_cast<int>(lines_.back().text.size())},
                   extend);
        scrollToPosition(cursor_);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::paintCaret(QPainter& painter) {
    // Where the keys select from, as in any text that can be selected by keyboard.
    if (!hasFocus() || rows_ == 0) return;
    const QRect at = characterRect(cursor_);
    // The caret may be scrolled out of view, since scrolling alone does not move it.
    if (!viewport()->rect().intersects(at)) return;
    painter.fillRect(QRect(at.left(), at.top(), 1, at.height()), palette().color(QPalette::Text));
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Qt's own texts for a read-only text's menu, translated where Qt is.
    QAction* copyAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), this, &LogView::copy);
    // Shows the key beside the entry; while the menu is closed, keyPressEvent() handles that key
    // itself.
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    menu.addSeparator();
    QAction* selectAllAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this, &LogView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!lines_.empty());
    // Blocks until the menu closes, so the menu can live on the stack and the chosen action runs
    // before it is destroyed.
    menu.exec(event->globalPos());
}

}  // namespace app
