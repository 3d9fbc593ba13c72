#pragma once
// `dxDBGrid1`: the grid on `tmp`, with append past the last row, Insert, confirmed Ctrl+Delete,
// and the new row without entry dropped when the grid loses the focus. Whatever moves away
// from an open editor commits it first; only Escape drops what it holds.
#include <QPointer>
#include <QTableView>
#include <functional>

#include "dispatch/ScheduleTable.h"

namespace schedule {

class ScheduleGridDelegate;
class ScheduleGridModel;

class ScheduleGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kQtdWidth = 212;
    static constexpr int kDtEnvioWidth = 249;
    static constexpr int kHrEnvioWidth = 128;
    // A row is the font's height and this much room for the editors' margins.
    static constexpr int kRowPadding = 6;

    explicit ScheduleGrid(dispatch::ScheduleTable& tmp, QWidget* parent = nullptr);
    ~ScheduleGrid() override;

    ScheduleGridModel* scheduleModel() const { return model_; }

    // Asks before a row is deleted; true for OK. Without one, nothing is deleted.
    void setDeleteConfirmation(std::function<bool(const QString&)> confirm) { confirmDelete_ = std::move(confirm); }
    static QString deleteQuestion();

    // Display updates stop until as many resumes as suspends.
    void suspendUpdates();
    void resumeUpdates();
    bool updatesSuspended() const { return suspended_ > 0; }

    // What a commit does with an open date editor whose text is no day.
    enum class RefusedDate { Empty, KeepOpen };
    // The open editor's text goes into the table. A date that is no day either empties its
    // cell (so a send refuses the row) or keeps its editor open with the red frame.
    void commitEdit(RefusedDate refused = RefusedDate::Empty);
    // The open editor holds a typed date that is no day.
    bool holdsRefusedDate() const;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    // Moves down past the last row: appends one, unless the last is still without entry.
    // A new row starts in QTD.
    void appendRow();
    void insertRowAtCurrent();
    void deleteCurrentRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Typed text opens an editor or does nothing; it never jumps to a row that starts with it.
    void keyboardSearch(const QString&) override {}

protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    void fitRowsToFont();
    void alignTopRow();
    bool ownsWidget(const QWidget* widget) const;
    void goToCell(int row, int column);
    bool atLastCell() const;
    bool atFirstCell() const;
    // The table while it is there and open; null otherwise.
    dispatch::ScheduleTable* openTable() const;

    ScheduleGridModel* model_;        // child of this
    ScheduleGridDelegate* delegate_;  // child of this
    std::function<bool(const QString&)> confirmDelete_;
    int suspended_ = 0;
    // The window whose closing commits the open editor.
    QPointer<QWidget> watchedWindow_;
    // A left press on the current cell: its release opens the editor.
    bool pressOnCurrent_ = false;
    // A press refused because the open date is no day: its release and double-click go too.
    bool pressRefused_ = false;
    // Shows the refusal and gives the date editor the focus back; false when none is refused.
    bool refuseToLeaveDate();
};

}  // namespace schedule
