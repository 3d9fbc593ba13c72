#include "schedule/ScheduleGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOption>
#include <utility>

#include "schedule/ScheduleDateEditor.h"
#include "schedule/ScheduleGridDelegate.h"
#include "schedule/ScheduleGridModel.h"

namespace schedule {

namespace {

// The row indicator column: the vertical header, painted also while there is no row.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        if (count() > 0) {
            QHeaderView::paintEvent(event);
            return;
        }
        // Qt paints nothing without sections, so the column vanished until a file was chosen.
        QPainter painter(viewport());
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = viewport()->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    }
};

}  // namespace

ScheduleGrid::ScheduleGrid(dispatch::ScheduleTable& tmp, QWidget* parent)
    : QTableView(parent), model_(new ScheduleGridModel(tmp, this)), delegate_(new ScheduleGridDelegate(this)) {
    setModel(model_);
    setVerticalHeader(new RowIndicator(this));  // owned by this
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // No SelectedClicked: Qt waits a double-click interval before that editor opens, and
    // keys typed meanwhile were lost. A click on the current cell opens it at once instead.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);

    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->resizeSection(ScheduleGridModel::QtdColumn, kQtdWidth);
    horizontalHeader()->resizeSection(ScheduleGridModel::DtEnvioColumn, kDtEnvioWidth);
    horizontalHeader()->resizeSection(ScheduleGridModel::HrEnvioColumn, kHrEnvioWidth);
    // The vertical header is the row indicator column.
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setFixedWidth(12);
    // Rows as tall as the font needs, and scrolled by whole rows, so no half row stays on top.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    fitRowsToFont();

    connect(qApp, &QApplication::focusChanged, this, &ScheduleGrid::onFocusChanged);
}

ScheduleGrid::~ScheduleGrid() {
    disconnect(qApp, &QApplication::focusChanged, this, &ScheduleGrid::onFocusChanged);
}

void ScheduleGrid::fitRowsToFont() {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
}

void ScheduleGrid::alignTopRow() {
    // At the end Qt aligns the last row to the bottom, which leaves a cut row on top.
    QHeaderView* rows = verticalHeader();
    const int top = verticalScrollBar()->value();
    if (verticalScrollMode() != ScrollPerItem || top < 0 || top >= rows->count()) return;
    const int wanted = rows->sectionViewportPosition(rows->logicalIndex(top)) + rows->offset();
    if (rows->offset() == wanted) return;
    rows->setOffset(wanted);
    viewport()->update();
    updateEditorGeometries();
}

void ScheduleGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    alignTopRow();
}

void ScheduleGrid::updateGeometries() {
    QTableView::updateGeometries();
    alignTopRow();
}

void ScheduleGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitRowsToFont();
}

QString ScheduleGrid::deleteQuestion() {
    return QStringLiteral("Deseja excluir o registro ?");
}

void ScheduleGrid::suspendUpdates() {
    if (suspended_++ == 0) setUpdatesEnabled(false);
}

void ScheduleGrid::resumeUpdates() {
    if (suspended_ == 0) return;
    if (--suspended_ == 0) setUpdatesEnabled(true);
}

bool ScheduleGrid::holdsRefusedDate() const {
    if (!isEditing() || !currentIndex().isValid()) return false;
    const auto* date = qobject_cast<const ScheduleDateEditor*>(indexWidget(currentIndex()));
    return date && date->wasEdited() && date->isRefused();
}

bool ScheduleGrid::refuseToLeaveDate() {
    if (!holdsRefusedDate()) return false;
    auto* date = static_cast<ScheduleDateEditor*>(indexWidget(currentIndex()));
    date->showRefusal(true);
    date->setFocus(Qt::OtherFocusReason);
    return true;
}

void ScheduleGrid::commitEdit(RefusedDate refused) {
    // No current cell while the table resets: its editors go without a commit.
    const QModelIndex current = currentIndex();
    if (state() != QAbstractItemView::EditingState || !current.isValid()) return;
    QWidget* editor = indexWidget(current);
    if (!editor) return;
    if (refused == RefusedDate::KeepOpen && holdsRefusedDate()) {
        static_cast<ScheduleDateEditor*>(editor)->showRefusal(true);
        return;
    }
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

dispatch::ScheduleTable* ScheduleGrid::openTable() const {
    dispatch::ScheduleTable* tmp = model_->table();
    return tmp && tmp->isOpen() ? tmp : nullptr;
}

bool ScheduleGrid::ownsWidget(const QWidget* widget) const {
    for (; widget; widget = widget->parentWidget()) {
        if (widget == this) return true;
    }
    return false;
}

void ScheduleGrid::onFocusChanged(QWidget* old, QWidget* now) {
    // Leaving the window (now empty) is not leaving the grid.
    if (!now || !ownsWidget(old) || ownsWidget(now)) return;
    // A date that is no day stays in its open editor, red, with the day the cell held
    // before still in the table: the operator comes back to it or drops it with Escape.
    if (holdsRefusedDate()) {
        commitEdit(RefusedDate::KeepOpen);
        return;
    }
    commitEdit();
    if (auto* tmp = openTable()) tmp->settle();
}

void ScheduleGrid::goToCell(int row, int column) {
    setCurrentIndex(model_->index(row, column));
}

bool ScheduleGrid::atLastCell() const {
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() == model_->rowCount() - 1 &&
           current.column() == ScheduleGridModel::ColumnCount - 1;
}

bool ScheduleGrid::atFirstCell() const {
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() == 0 && current.column() == 0;
}

void ScheduleGrid::appendRow() {
    auto* tmp = openTable();
    if (!tmp) return;
    // Before the table changes: a row's change refreshes its open editor from the table.
    commitEdit();
    if (const auto pending = tmp->pendingRow(); pending && tmp->row(*pending).isBlank()) {
        goToCell(static_cast<int>(*pending), ScheduleGridModel::QtdColumn);
        return;
    }
    goToCell(static_cast<int>(tmp->appendRow()), ScheduleGridModel::QtdColumn);
}

void ScheduleGrid::insertRowAtCurrent() {
    auto* tmp = openTable();
    if (!tmp) return;
    commitEdit();
    const int at = currentIndex().isValid() ? currentIndex().row() : 0;
    goToCell(static_cast<int>(tmp->insertRow(static_cast<std::size_t>(at))), ScheduleGridModel::QtdColumn);
}

void ScheduleGrid::deleteCurrentRow() {
    if (!openTable() || !currentIndex().isValid() || !confirmDelete_) return;
    commitEdit();
    // The box takes the focus, which may settle the row away; find it again afterwards.
    const int recId = openTable()->row(static_cast<std::size_t>(currentIndex().row())).recId;
    QPointer<ScheduleGrid> self(this);
    const bool confirmed = confirmDelete_(deleteQuestion());
    if (!self || !confirmed) return;
    auto* tmp = openTable();
    if (!tmp) return;
    for (std::size_t i = 0; i < tmp->rowCount(); ++i) {
        if (tmp->row(i).recId == recId) {
            tmp->removeRow(i);
            return;
        }
    }
}

void ScheduleGrid::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool plain = modifiers == Qt::NoModifier;
    auto* tmp = openTable();
    if (!tmp) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Row keys arrive here from an open editor too (the delegate passes them on).
    const bool rowKey = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (key == Qt::Key_Insert && plain) {
        insertRowAtCurrent();
    } else if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        deleteCurrentRow();
    } else if (rowKey && plain) {
        commitEdit();
        const int last = model_->rowCount() - 1;
        if (key == Qt::Key_Down && (last < 0 || currentIndex().row() == last)) {
            appendRow();
        } else {
            QTableView::keyPressEvent(event);
            return;
        }
    } else if (key == Qt::Key_Tab && plain && atLastCell()) {
        appendRow();
    } else {
        const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed && !isEditing()) {
            // Typing into a grid without rows starts the first one.
            if (model_->rowCount() == 0) {
                appendRow();
            } else if (!currentIndex().isValid()) {
                goToCell(0, ScheduleGridModel::QtdColumn);
            }
        }
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

QModelIndex ScheduleGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Tab and Shift+Tab do not wrap around the grid's ends.
    if ((action == MoveNext && atLastCell()) || (action == MovePrevious && atFirstCell())) return currentIndex();
    return QTableView::moveCursor(action, modifiers);
}

void ScheduleGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::EditNextItem && atLastCell() && openTable()) {
        // Tab in the last cell of the last row goes on in a new row's QTD.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        appendRow();
        edit(currentIndex());
        return;
    }
    if (hint == QAbstractItemDelegate::EditPreviousItem && atFirstCell()) {
        // Shift+Tab in the first cell leaves the grid, as it does without an editor open.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        focusNextPrevChild(false);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void ScheduleGrid::mousePressEvent(QMouseEvent* event) {
    // A click elsewhere in the grid leaves a date that is no day as Tab and Enter do: not at all.
    pressRefused_ = refuseToLeaveDate();
    if (pressRefused_) {
        event->accept();
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    pressOnCurrent_ = event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() && !isEditing();
    QTableView::mousePressEvent(event);
    // A click into a grid without rows starts the first one.
    if (event->button() == Qt::LeftButton && !at.isValid() && openTable() && model_->rowCount() == 0) appendRow();
}

void ScheduleGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (std::exchange(pressRefused_, false)) {
        event->accept();
        return;
    }
    const bool pressOnCurrent = std::exchange(pressOnCurrent_, false);
    QTableView::mouseReleaseEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (pressOnCurrent && event->button() == Qt::LeftButton && at == currentIndex() && !isEditing()) edit(at);
}

void ScheduleGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (refuseToLeaveDate()) {
        pressRefused_ = true;
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ScheduleGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (window() == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
}

bool ScheduleGrid::eventFilter(QObject* object, QEvent* event) {
    // Closing the window is one more way of leaving the editor.
    if (object == watchedWindow_ && event->type() == QEvent::Close) commitEdit();
    return QTableView::eventFilter(object, event);
}

void ScheduleGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    model_->setIndicatorRow(current.row());
    // Leaving the row being entered ends its entry; without any it goes away.
    auto* tmp = openTable();
    if (tmp && previous.isValid() && current.row() != previous.row()) {
        const auto pending = tmp->pendingRow();
        if (pending && static_cast<int>(*pending) == previous.row()) {
            tmp->settle();
            model_->setIndicatorRow(currentIndex().row());  // a dropped row above shifts the current one
        }
    }
}

}  // namespace schedule
