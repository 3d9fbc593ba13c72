/*
 * Presents the log view to assistive tools as read-only, multi-line text. Qt calls the factory
 * installed here when it needs an interface for a view, and the interface keeps no text of its
 * own: it asks the view each time and converts between character offsets and line and column
 * positions. At most one selection is reported, and a bare cursor is a selection whose ends
 * coincide.
 */
#include "log/LogViewAccessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include "log/LogView.h"

namespace app {

namespace {

class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: with two base classes, the text interface lies at another address than
        // the object's first base, and a void pointer cannot be adjusted afterwards.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return view()->toPlainText();
        return QAccessibleWidget::text(kind);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && view()->hasSelection())
            std::tie(*startOffset, *endOffset) = view()->selectionOffsets();
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // Collapses the selection onto the cursor, which therefore stays where it is.
    void removeSelection(int) override { view()->setSelection(view()->cursorPosition(), view()->cursorPosition()); }
    // The index is ignored because the view has a single selection. The end offset becomes the
    // cursor.
    void setSelection(int, int startOffset, int endOffset) override {
        view()->setSelection(view()->positionOf(startOffset), view()->positionOf(endOffset));
    }

    int cursorPosition() const override { return view()->offsetOf(view()->cursorPosition()); }
    void setCursorPosition(int position) override {
        const LogView::Position at = view()->positionOf(position);
        view()->setSelection(at, at);
    }

    QString text(int startOffset, int endOffset) const override { return view()->textBetween(startOffset, endOffset); }
    int characterCount() const override { return view()->characterCount(); }

    QRect characterRect(int offset) const override {
        const QRect rect = view()->characterRect(view()->positionOf(offset));
        // The view answers in viewport coordinates, while accessibility expects screen
        // coordinates; offsetAtPoint() converts the other way.
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        return view()->offsetOf(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }

    void scrollToSubstring(int startIndex, int) override { view()->scrollToPosition(view()->positionOf(startIndex)); }

    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        // One font and colour throughout.
        *startOffset = 0;
        *endOffset = std::max(offset, characterCount());
        return QString();
    }

private:
    LogView* view() const { return static_cast<LogView*>(widget()); }
};

QAccessibleInterface* logViewAccessible(const QString& className, QObject* object) {
    // Qt offers other classes to this factory too; a null result lets it look further. The name
    // check is also what makes the cast below valid.
    if (className != QLatin1String(LogView::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    // Qt's accessibility cache owns the interface from here on.
    return new LogViewAccessible(static_cast<LogView*>(object));
}

}  // namespace

void installLogViewAccessibility() {
    // A static initialiser runs once, so creating several views installs the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace app
