#include "log/LogView.h"

#include <QAccessible>
#include <QClipboard>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <functional>

#include "log/LogViewAccessible.h"
#include "log/LogWrap.h"

namespace app {

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// Qt's raster engine splits a fill taller than about a hundred rows across worker
// threads and waits for them; on a busy machine that wait outlasts the paint itself.
constexpr int kFillStripRows = 64;

// A paint may take at most this share of the time while lines pour in: the pace
// slows down when painting is slow (a busy machine, a slow X server).
constexpr qint64 kPaintShareDivisor = 10;
// However slow painting gets, the log moves at least once a second.
constexpr qint64 kSlowestPace = 1000;

// The view's scroll bar, its paints timed with the view's own.
class TimedScrollBar : public QScrollBar {
public:
    TimedScrollBar(std::function<void(qint64)> painted, QWidget* parent)
        : QScrollBar(Qt::Vertical, parent), painted_(std::move(painted)) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QElapsedTimer clock;
        clock.start();
        QScrollBar::paintEvent(event);
        painted_(clock.nsecsElapsed());
    }

private:
    std::function<void(qint64)> painted_;
};

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent), glyphs_(std::make_unique<GlyphAdvances>(font())) {
    installLogViewAccessibility();
    // Installed before the valueChanged connection below: replacing the bar deletes the former
    // one, and a connection made to that one would go with it.
    setVerticalScrollBar(new TimedScrollBar([this](qint64 nanoseconds) { paintNanoseconds_ += nanoseconds; }, this));
    setFocusPolicy(Qt::StrongFocus);
    // Word wrap, so never a horizontal bar; the vertical one always, so that the
    // width lines wrap at does not change when the log starts to scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent fills the background itself, in strips.
    viewport()->setAutoFillBackground(false);
    // Promises Qt that paintEvent covers the whole exposed area; a pixel left unfilled there would
    // keep stale content.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    pendingRepaint_.setSingleShot(true);
    connect(&pendingRepaint_, &QTimer::timeout, this, [this] { flush(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only the operator's scrolling decides whether new lines pull the view down.
        if (!syncing_) followEnd_ = value >= verticalScrollBar()->maximum();
    });
}

LogView::~LogView() = default;

// Splits at line breaks, with "\r\n" as a single break, so "a\r\nb" gives two lines. Text ending
// in a break leaves an empty last line, and empty text still adds one empty line.
void LogView::appendLine(QString line) {
    // Counting characters walks all stored lines, so it is done only while accessibility is
    // active, and before the new lines go in.
    const int offset = QAccessible::isActive() ? characterCount() : 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!isLineBreak(line[i])) continue;
        appendOne(line.mid(start, i - start));
        if (line[i] == u'\r' && i + 1 < line.size() && line[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, offset + (offset > 0 ? 1 : 0), line);
        QAccessible::updateAccessibility(&inserted);
    }
    appendOne(start == 0 ? std::move(line) : line.mid(start));
    requestRepaint();
}

// Keeps lines_, firstRow_ and rows_ in step: a line with n breaks takes n + 1 rows and starts at
// the row count reached before it. With 10 rows present and breaks {40, 80}, it starts at row 10
// and rows_ becomes 13.
void LogView::appendOne(QString text) {
    std::vector<int> breaks = wrapPoints(text, wrapWidth(), *glyphs_);
    firstRow_.push_back(rows_);
    rows_ += static_cast<int>(breaks.size()) + 1;
    lines_.push_back({std::move(text), std::move(breaks)});
    scrollBarStale_ = true;
}

void LogView::clear() {
    // Announced while the lines are still there, because the event carries the text being removed.
    if (QAccessible::isActive() && !lines_.empty()) {
        QAccessibleTextRemoveEvent removed(this, 0, toPlainText());
        QAccessible::updateAccessibility(&removed);
    }
    lines_.clear();
    firstRow_.clear();
    rows_ = 0;
    // Positions into the removed lines would index past the end of lines_, so the selection goes
    // with them.
    anchor_ = cursor_ = {};
    followEnd_ = true;
    scrollBarStale_ = true;
    requestRepaint();
}

qreal LogView::wrapWidth() const {
    // A hidden view's viewport is laid out only when it is shown; its own width says where it will be.
    int width = viewport()->width();
    if (!isVisible())
        width = contentsRect().width() -
                (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width());
    return std::max<qreal>(1, width - 2 * kMargin);
}

// Does nothing while the width is the one last wrapped at. Since wrapWidth() is at least 1,
// setting wrappedAt_ to -1 forces a full pass, which is how a font change uses it.
void LogView::rewrap() {
    const qreal width = wrapWidth();
    if (width == wrappedAt_) return;
    wrappedAt_ = width;
    scrollBarStale_ = true;
    // Taken before the row table is rebuilt, and kept as line and column: the same text has
    // another row number at the new width.
    const Position top = rowStart(verticalScrollBar()->value());
    rows_ = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        lines_[i].breaks = wrapPoints(lines_[i].text, width, *glyphs_);
        firstRow_[i] = rows_;
        rows_ += static_cast<int>(lines_[i].breaks.size()) + 1;
    }
    syncScrollBar();
    if (!followEnd_ && rows_ > 0) {
        // The line the operator was reading stays at the top.
        const QSignalBlocker quiet(verticalScrollBar());
        // syncScrollBar() has already set the new range, so the value is not clamped to the old
        // one. With signals blocked, followEnd_ keeps its value, and the viewport update below has
        // to be asked for explicitly.
        verticalScrollBar()->setValue(rowOf(top));
    }
    viewport()->update();
}

void LogView::setRepaintInterval(int interval) {
    repaintInterval_ = interval;
}

// Ten times the last measured paint cost, in milliseconds, up to the slowest pace, but not below
// the set interval. A paint of 30 ms gives 300 ms; one of 150 ms gives 1000 ms instead of 1500.
qint64 LogView::pacedInterval() const {
    const qint64 byCost = std::min(kSlowestPace, lastPaintNanoseconds_ * kPaintShareDivisor / 1000000);
    return std::max<qint64>(repaintInterval_, byCost);
}

void LogView::requestRepaint() {
    const qint64 interval = pacedInterval();
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= interval) {
        flush();
        return;
    }
    // A running timer is left alone: restarting it with each line would put the repaint off for as
    // long as lines keep coming.
    if (!pendingRepaint_.isActive()) pendingRepaint_.start(static_cast<int>(interval - sinceRepaint_.elapsed()));
}

void LogView::repaintSoon() {
    flush();
}

// Starts a new pacing interval. The paint asked for here runs later from the event loop, so its
// cost is collected in paintNanoseconds_ and read at the next flush.
void LogView::flush() {
    pendingRepaint_.stop();
    sinceRepaint_.restart();
    // What the last repaint cost sets the pace of the next ones.
    lastPaintNanoseconds_ = paintNanoseconds_;
    paintNanoseconds_ = 0;
    syncScrollBar();
    viewport()->update();
}

// With 100 rows and 20 visible, the maximum is 80, which puts the last row at the bottom. syncing_
// is set meanwhile because setRange() may move the value itself, and the valueChanged handler
// would take that for the operator's scrolling.
void LogView::syncScrollBar() {
    if (!scrollBarStale_ && wrappedAt_ == wrapWidth()) return;
    scrollBarStale_ = false;
    QScrollBar* bar = verticalScrollBar();
    const int page = visibleRows();
    const int maximum = std::max(0, rows_ - page);
    syncing_ = true;
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setRange(0, maximum);
    if (followEnd_) bar->setValue(maximum);
    syncing_ = false;
}

// Counts whole rows, so a row cut off at the bottom does not count as visible. The minimum of 1
// keeps the page step usable in a view lower than one row.
int LogView::visibleRows() const {
    return std::max(1, (viewport()->height() - kMargin) / glyphs_->lineHeight());
}

LogView::Row LogView::rowAt(int row) const {
    const auto next = std::upper_bound(firstRow_.begin(), firstRow_.end(), row);
    const auto index = static_cast<int>(next - firstRow_.begin()) - 1;
    const Line& line = lines_[static_cast<std::size_t>(index)];
    const auto piece = static_cast<std::size_t>(row - firstRow_[static_cast<std::size_t>(index)]);
    const int start = piece == 0 ? 0 : line.breaks[piece - 1];
    const int end = piece < line.breaks.size() ? line.breaks[piece] : static_cast<int>(line.text.size());
    return {index, start, end};
}

// A column equal to a break belongs to the piece it starts: with breaks {40, 80}, column 39 is in
// piece 0 and column 40 in piece 1. The position must name a stored line unless the log is empty.
int LogView::rowOf(Position position) const {
    if (lines_.empty()) return 0;
    const Line& line = lines_[static_cast<std::size_t>(position.line)];
    const auto piece = std::upper_bound(line.breaks.begin(), line.breaks.end(), position.column) - line.breaks.begin();
    return firstRow_[static_cast<std::size_t>(position.line)] + static_cast<int>(piece);
}

LogView::Position LogView::rowStart(int row) const {
    if (rows_ == 0) return {};
    const Row r = rowAt(std::clamp(row, 0, rows_ - 1));
    return {r.line, r.start};
}

// For an 80-character line broken at 40, the first row ends at column 39 and the last at column
// 80. Column 40 would be mapped by rowOf() to the second row.
LogView::Position LogView::rowEnd(int row) const {
    if (rows_ == 0) return {};
    const Row r = rowAt(std::clamp(row, 0, rows_ - 1));
    // The end of a wrapped piece is the start of the next one; stay on this piece.
    const bool lastPiece = r.end == static_cast<int>(line(r.line).size());
    return {r.line, lastPiece ? r.end : std::max(r.start, r.end - 1)};
}

QString LogView::displayLine(int row) const {
    const Row r = rowAt(row);
    return line(r.line).mid(r.start, r.end - r.start);
}

// Counts the rows appendLine() would add for this text, with the same splitting and width but
// nothing stored. The loop runs one step past the text so that the end closes the last line; empty
// text therefore counts as one row.
int LogView::displayLinesFor(const QString& text) const {
    int rows = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i])) continue;
        rows += static_cast<int>(wrapPoints(QStringView(text).mid(start, i - start), wrapWidth(), *glyphs_).size()) + 1;
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return rows;
}

QString LogView::toPlainText() const {
    return textBetween(0, characterCount());
}

// Lines are joined by one newline, with none after the last: lengths 3 and 5 give 9. An empty log
// gives 0 rather than -1.
int LogView::characterCount() const {
    int count = 0;
    for (const Line& line : lines_) count += static_cast<int>(line.text.size()) + 1;
    return std::max(0, count - 1);
}

int LogView::offsetOf(Position position) const {
    int offset = 0;
    for (int i = 0; i < position.line && i < lineCount(); ++i) offset += static_cast<int>(line(i).size()) + 1;
    return offset + position.column;
}

// The reverse of offsetOf(). With lines of 3 and 5 characters, offset 3 is the end of the first
// line and offset 4 the start of the second. Negative offsets go to the start, offsets past the
// text to its end.
LogView::Position LogView::positionOf(int offset) const {
    for (int i = 0; i < lineCount(); ++i) {
        const int length = static_cast<int>(line(i).size());
        if (offset <= length) return {i, std::max(0, offset)};
        offset -= length + 1;
    }
    if (lines_.empty()) return {};
    return {lineCount() - 1, static_cast<int>(lines_.back().text.size())};
}

// Takes the half-open range [start, end): from the lines "abc" and "de", [2, 5) gives "c", a
// newline and "d".
QString LogView::textBetween(int start, int end) const {
    QString text;
    if (end <= start) return text;
    text.reserve(end - start);
    int offset = 0;
    for (const Line& line : lines_) {
        const int length = static_cast<int>(line.text.size());
        if (offset > 0 && offset - 1 >= start && offset - 1 < end) text += u'\n';
        const int from = std::max(start - offset, 0);
        const int to = std::min(end - offset, length);
        if (from < to) text += QStringView(line.text).mid(from, to - from);
        offset += length + 1;
        // When offset equals end, the newline at end - 1 is still inside the range, so the loop
        // goes round once more to add it.
        if (offset > end) break;
    }
    return text;
}

// The cursor stands before the anchor after a backward selection, so the two are put in text order
// first.
std::pair<int, int> LogView::selectionOffsets() const {
    const auto [from, to] = std::minmax(anchor_, cursor_);
    return {offsetOf(from), offsetOf(to)};
}

QString LogView::selectedText() const {
    const auto [start, end] = selectionOffsets();
    return textBetween(start, end);
}

void LogView::setSelection(Position anchor, Position cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    selectionChanged();
}

void LogView::selectAll() {
    if (lines_.empty()) return;
    setSelection({}, {lineCount() - 1, static_cast<int>(lines_.back().text.size())});
}

void LogView::copy() const {
    if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void LogView::selectionChanged() {
    viewport()->update();
    if (QAccessible::isActive()) {
        const auto [start, end] = selectionOffsets();
        QAccessibleTextSelectionEvent selected(this, start, end);
        selected.setCursorPosition(offsetOf(cursor_));
        QAccessible::updateAccessibility(&selected);
    }
}

LogView::Position LogView::positionAt(QPoint point) const {
    if (rows_ == 0) return {};
    const int y = point.y() - kMargin;
    const int row = verticalScrollBar()->value() + (y < 0 ? -1 : y / glyphs_->lineHeight());
    if (row < 0) return {};
    if (row >= rows_) return {lineCount() - 1, static_cast<int>(lines_.back().text.size())};
    return positionInRow(row, point.x() - kMargin);
}

LogView::Position LogView::positionInRow(int row, qreal wanted) const {
    const Row r = rowAt(row);
    const QString& text = line(r.line);
    qreal x = 0;
    for (qsizetype i = r.start; i < r.end;) {
        const qsizetype at = i;
        nextCodePoint(text, i);
        const qreal advance = advanceOf(text, at, i, x, *glyphs_);
        if (wanted < x + advance / 2) return {r.line, static_cast<int>(at)};
        x += advance;
    }
    return rowEnd(row);
}

// In viewport coordinates, and outside the viewport when the row is scrolled away. At the end of
// the text there is no character to measure, so the rectangle is one pixel wide.
QRect LogView::characterRect(Position position) const {
    if (rows_ == 0) return {};
    const int row = rowOf(position);
    const Row r = rowAt(row);
    const QString& text = line(r.line);
    const qreal x = advanceOf(text, r.start, position.column, 0, *glyphs_);
    qsizetype next = position.column;
    qreal width = 0;
    if (next < text.size()) {
        nextCodePoint(text, next);
        width = advanceOf(text, position.column, next, x, *glyphs_);
    }
    const int top = kMargin + (row - verticalScrollBar()->value()) * glyphs_->lineHeight();
    return QRect(kMargin + static_cast<int>(x), top, std::max(1, static_cast<int>(std::ceil(width))),
                 glyphs_->lineHeight());
}

void LogView::scrollToPosition(Position position) {
    // Rows added since the last flush are not yet in the bar's range, and setValue() would clamp a
    // row among them.
    syncScrollBar();
    const int row = rowOf(position);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls no further than needed: with 20 rows visible from row 30, row 55 sets the value to
    // 36 and becomes the bottom row.
    if (row < bar->value()) bar->setValue(row);
    else if (row >= bar->value() + visibleRows()) bar->setValue(row - visibleRows() + 1);
}

void LogView::paintEvent(QPaintEvent* event) {
    QElapsedTimer clock;
    clock.start();
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QBrush& background = viewport()->palette().brush(viewport()->backgroundRole());
    // bottom() is the last pixel row inside the area, hence the <= here and the + 1 in the strip
    // height. An area of 150 rows is filled as 64, 64 and 22.
    for (int top = area.top(); top <= area.bottom(); top += kFillStripRows)
        painter.fillRect(QRect(area.left(), top, area.width(), std::min(kFillStripRows, area.bottom() + 1 - top)),
                         background);
    const int height = glyphs_->lineHeight();
    const int first = verticalScrollBar()->value() + std::max(0, (event->rect().top() - kMargin) / height);
    // One past the last row to paint, cut at rows_ because rowAt() accepts existing rows only.
    const int last = std::min(rows_, verticalScrollBar()->value() + (event->rect().bottom() - kMargin) / height + 1);
    for (int row = first; row < last; ++row)
        paintRow(painter, rowAt(row), kMargin + (row - verticalScrollBar()->value()) * height);
    paintCaret(painter);
    paintNanoseconds_ += clock.nsecsElapsed();
}

// Draws up to three runs, before, inside and after the selection, each starting at the x where the
// one before ended. Without a selection here, both bounds stay at the row's end and the first run
// draws the whole piece.
void LogView::paintRow(QPainter& painter, const Row& row, qreal top) {
    const QString& text = line(row.line);
    const qreal baseline = top + glyphs_->ascent();
    const auto [from, to] = std::minmax(anchor_, cursor_);
    // The selected part of this piece, if any, as [selStart, selEnd).
    int selStart = row.end;
    int selEnd = row.end;
    if (from != to && from.line <= row.line && row.line <= to.line) {
        // A selection that began on an earlier line covers this piece from its start, and clamping
        // trims one that begins or ends in another piece of the same line.
        selStart = std::clamp(from.line < row.line ? row.start : from.column, row.start, row.end);
        selEnd = std::clamp(to.line > row.line ? row.end : to.column, row.start, row.end);
    }
    painter.setPen(palette().color(QPalette::Text));
    qreal x = drawRun(painter, text, row.start, selStart, kMargin, baseline);
    if (selStart < selEnd) {
        // Advances are measured from the left edge of the text, so the margin is taken off x;
        // otherwise tabs would land elsewhere than where wrapping put them.
        const qreal width = advanceOf(text, selStart, selEnd, x - kMargin, *glyphs_);
        painter.fillRect(QRectF(x, top, width, glyphs_->lineHeight()), palette().brush(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        x = drawRun(painter, text, selStart, selEnd, x, baseline);
        painter.setPen(palette().color(QPalette::Text));
    }
    drawRun(painter, text, selEnd, row.end, x, baseline);
}

// Returns the x after the run. Glyphs are placed one by one at the advances used for wrapping and
// hit testing, so the drawn text stays in line with clicks and the highlight.
qreal LogView::drawRun(QPainter& painter, QStringView text, qsizetype from, qsizetype to, qreal x, qreal baseline) {
    if (from >= to) return x;
    if (!glyphs_->rawFont().isValid()) {
        const qreal width = advanceOf(text, from, to, x - kMargin, *glyphs_);
        painter.setFont(glyphs_->font());
        painter.drawText(QPointF(x, baseline), text.mid(from, to - from).toString());
        return x + width;
    }
    glyphIndexes_.clear();
    glyphPositions_.clear();
    for (qsizetype i = from; i < to;) {
        const qsizetype at = i;
        const char32_t c = nextCodePoint(text, i);
        // Blanks have nothing to draw and just move x on.
        if (c != u'\t' && c != u' ') {
            glyphIndexes_.push_back(glyphs_->of(c).index);
            glyphPositions_.emplace_back(x, baseline);
        }
        x += advanceOf(text, at, i, x - kMargin, *glyphs_);
    }
    QGlyphRun run;
    run.setRawFont(glyphs_->rawFont());
    // setRawData() does not copy the arrays, so both buffers must stay unchanged until the run is
    // drawn.
    run.setRawData(glyphIndexes_.data(), glyphPositions_.data(), static_cast<int>(glyphIndexes_.size()));
    painter.drawGlyphRun(QPointF(0, 0), run);
    return x;
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A change of height alone leaves the wrapping as it is, but alters how many rows fit, so the
    // bar is updated even when rewrap() returns early.
    scrollBarStale_ = true;
    rewrap();
    syncScrollBar();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The advances belong to the old font, so they are replaced before the lines are wrapped
        // again.
        glyphs_ = std::make_unique<GlyphAdvances>(font());
        wrappedAt_ = -1;
        scrollBarStale_ = true;
        rewrap();
    }
}

// Repaints instead of shifting pixels: paintEvent places the rows from the bar's current value.
void LogView::scrollContentsBy(int, int) {
    viewport()->update();
}

}  // namespace app
