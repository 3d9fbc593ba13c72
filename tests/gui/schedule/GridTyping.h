#pragma once
// Types schedule rows into the grid the way an operator does: Down to append,
// F2 to open a cell's editor, the keys, Enter.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "schedule/ScheduleGrid.h"

namespace schedule_test {

// Empties an open editor and types the keys into it from its start.
inline void typeInto(QWidget* editor, const QString& keys) {
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setCursorPosition(0);
    QTest::keyClicks(editor, keys);
}

// Enter commits through a queued call: one pass over the posted events settles it.
// True when the editor closed.
inline bool pressEnter(schedule::ScheduleGrid* grid, QWidget* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    return !grid->isEditing();
}

// False when no editor opened or Enter did not close it.
inline bool typeCell(schedule::ScheduleGrid* grid, int row, int column, const QString& keys) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == grid) return false;
    typeInto(editor, keys);
    return pressEnter(grid, editor);
}

struct TypedRow {
    QString qtd;   // digits as typed
    QString date;  // "dd/MM/yyyy", or empty to leave the cell alone
    QString time;  // "hh:mm" as typed (blanks allowed), or empty to leave the cell alone
};

// Appends a row below the last one and fills the cells given.
inline bool appendTypedRow(schedule::ScheduleGrid* grid, const TypedRow& row) {
    grid->setFocus();
    const int last = grid->model()->rowCount() - 1;
    if (last >= 0) grid->setCurrentIndex(grid->model()->index(last, 0));
    QTest::keyClick(grid, Qt::Key_Down);
    const int added = grid->model()->rowCount() - 1;
    if (added != last + 1) return false;
    // A typed separator moves past the mask's fixed one, so the texts go in as written.
    if (!row.qtd.isEmpty() && !typeCell(grid, added, 0, row.qtd)) return false;
    if (!row.date.isEmpty() && !typeCell(grid, added, 1, row.date)) return false;
    if (!row.time.isEmpty() && !typeCell(grid, added, 2, row.time)) return false;
    return true;
}

}  // namespace schedule_test
