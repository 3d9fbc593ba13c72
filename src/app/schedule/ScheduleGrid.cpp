#include "schedule/ScheduleGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

#include "schedule/ScheduleGridDelegate.h"
#include "schedule/ScheduleGridModel.h"

namespace schedule {

ScheduleGrid::ScheduleGrid(dispatch::ScheduleTable& tmp, QWidget* parent)
    : QTableView(parent),
      model_(new ScheduleGridModel(tmp, this)),
      delegate_(new ScheduleGridDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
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

    connect(qApp, &QApplication::focusChanged, this, &ScheduleGrid::onFocusChanged);
}

ScheduleGrid::~ScheduleGrid() {
    disconnect(qApp, &QApplication::focusChanged, this, &ScheduleGrid::onFocusChanged);
}

QString ScheduleGrid::deleteQuestion() { return QStringLiteral("Deseja excluir o registro ?"); }

void ScheduleGrid::suspendUpdates() {
    if (suspended_++ == 0) setUpdatesEnabled(false);
}

void ScheduleGrid::resumeUpdates() {
    if (suspended_ == 0) return;
    if (--suspended_ == 0) setUpdatesEnabled(true);
}

void ScheduleGrid::commitEdit() {
    QWidget* editor = delegate_->openEditor();
    if (!editor || state() != QAbstractItemView::EditingState) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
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
    commitEdit();
    if (auto* tmp = openTable()) tmp->settle();
}

void ScheduleGrid::goToRow(int row) {
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model_->index(row, column));
}

void ScheduleGrid::appendRow() {
    auto* tmp = openTable();
    if (!tmp) return;
    if (const auto pending = tmp->pendingRow(); pending && tmp->row(*pending).isBlank()) {
        goToRow(static_cast<int>(*pending));
        return;
    }
    goToRow(static_cast<int>(tmp->appendRow()));
}

void ScheduleGrid::insertRowAtCurrent() {
    auto* tmp = openTable();
    if (!tmp) return;
    commitEdit();
    const int at = currentIndex().isValid() ? currentIndex().row() : 0;
    goToRow(static_cast<int>(tmp->insertRow(static_cast<std::size_t>(at))));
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
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int last = model_->rowCount() - 1;
    if (event->key() == Qt::Key_Insert && !event->modifiers()) {
        insertRowAtCurrent();
    } else if (event->key() == Qt::Key_Delete && ctrl) {
        deleteCurrentRow();
    } else if (event->key() == Qt::Key_Down && !event->modifiers() && openTable() &&
               (last < 0 || currentIndex().row() == last)) {
        appendRow();
    } else {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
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
