#pragma once
// The activity log's view: a read-only store of lines, each with the points where
// it wraps at the view's width, of which only the visible display lines are painted.
// Its count of display lines is its own wrapping, so a capacity in display lines
// is exact by construction.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <compare>
#include <memory>
#include <vector>

#include "log/GlyphAdvances.h"

namespace app {

class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A place in the text: a line and a UTF-16 offset in it.
    struct Position {
        int line = 0;
        int column = 0;
        auto operator<=>(const Position&) const = default;
    };

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Appends one line; line breaks inside it (CR LF, LF, CR) start lines of their own.
    void appendLine(QString line);
    void clear();

    int displayLineCount() const { return rows_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    const QString& line(int index) const { return lines_[static_cast<std::size_t>(index)].text; }
    // The text of display line `row`, as wrapped at the present width.
    QString displayLine(int row) const;
    // The width display lines wrap at: the viewport less the margins.
    qreal wrapWidth() const;
    // How many display lines `text` would take if it were appended now.
    int displayLinesFor(const QString& text) const;
    QString toPlainText() const;

    bool hasSelection() const { return anchor_ != cursor_; }
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // Painting is paced: at most one repaint per `interval` milliseconds, or ten times
    // as long as the last repaint took when that is longer; the last change is always
    // painted once the interval has passed.
    void setRepaintInterval(int interval);
    // Paints the present text at the next dispatch of events, whatever the pace.
    void repaintSoon();
    // True while new lines scroll into view; false once the operator scrolled up.
    bool followsEnd() const { return followEnd_; }

    // The whole text as one string with '\n' between lines: offsets for accessibility.
    int characterCount() const;
    int offsetOf(Position position) const;
    Position positionOf(int offset) const;
    QString textBetween(int start, int end) const;
    std::pair<int, int> selectionOffsets() const;
    void setSelection(Position anchor, Position cursor);
    Position cursorPosition() const { return cursor_; }
    // Viewport coordinates.
    Position positionAt(QPoint point) const;
    QRect characterRect(Position position) const;
    void scrollToPosition(Position position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Space around the text, as a plain-text view leaves it.
    static constexpr int kMargin = 4;

    struct Line {
        QString text;
        std::vector<int> breaks;  // where its display lines after the first begin
    };
    struct Row {
        int line;
        int start;
        int end;
    };

    void appendOne(QString text);
    void rewrap();
    void requestRepaint();
    qint64 pacedInterval() const;
    void flush();
    void syncScrollBar();
    int visibleRows() const;
    Row rowAt(int row) const;
    int rowOf(Position position) const;
    Position rowStart(int row) const;
    Position rowEnd(int row) const;
    // The place in display line `row` nearest to `x`, measured from the text's left edge.
    Position positionInRow(int row, qreal x) const;
    Position moved(Position from, int key, bool word) const;
    void moveCursor(Position to, bool extend);
    void selectionChanged();
    void paintRow(QPainter& painter, const Row& row, qreal top);
    void paintCaret(QPainter& painter);
    qreal drawRun(QPainter& painter, QStringView text, qsizetype from, qsizetype to, qreal x, qreal baseline);
    void autoScroll();

    std::unique_ptr<GlyphAdvances> glyphs_;
    std::vector<Line> lines_;
    std::vector<int> firstRow_;  // the display line each line starts on
    int rows_ = 0;
    qreal wrappedAt_ = -1;

    Position anchor_;
    Position cursor_;
    qreal desiredX_ = -1;  // keeps the column when moving up and down
    bool dragging_ = false;
    QPoint dragPoint_;
    QBasicTimer autoScroll_;

    bool followEnd_ = true;
    bool syncing_ = false;
    bool scrollBarStale_ = false;
    int repaintInterval_ = 0;
    QElapsedTimer sinceRepaint_;
    QTimer pendingRepaint_;
    qint64 paintNanoseconds_ = 0;      // the view's and its scroll bar's paints since the last repaint request
    qint64 lastPaintNanoseconds_ = 0;  // those of the repaint before

    std::vector<quint32> glyphIndexes_;  // reused by every paint
    std::vector<QPointF> glyphPositions_;
};

}  // namespace app
