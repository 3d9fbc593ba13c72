#pragma once
// Drives the real window the way an operator does, from a short script: keys go to whatever
// has the focus and clicks land where the mouse is, nothing reaches into the grid's editors.
#include <QApplication>
#include <QKeySequence>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>

#include "WindowRun.h"
#include "dispatch/ScheduleTable.h"
#include "schedule/ScheduleGrid.h"

namespace schedule_test {

// One step: "<Key>" or "<Ctrl+Key>" presses a key, "@row,column" clicks that cell ("@@" twice
// quickly), "@below"
// the grid under its last row, "@wheel" turns the wheel a notch up over the current cell,
// "!Name" clicks the control of that name, "!close" closes the window; anything else is
// typed. False when the step could not be carried out.
inline bool runStep(window_test::WindowRun& w, const QString& token) {
    schedule::ScheduleGrid* grid = w.grid();
    QWidget* viewport = grid->viewport();
    if (token.size() > 2 && token.startsWith(u'<') && token.endsWith(u'>')) {
        const QKeySequence sequence = QKeySequence::fromString(token.mid(1, token.size() - 2));
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return false;
        Qt::Key key = sequence[0].key();
        const Qt::KeyboardModifiers modifiers = sequence[0].keyboardModifiers();
        // A keyboard sends Shift+Tab as Backtab.
        if (key == Qt::Key_Tab && modifiers & Qt::ShiftModifier) key = Qt::Key_Backtab;
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    } else if (token == u"@wheel") {
        const QPoint at = grid->visualRect(grid->currentIndex()).center();
        // The open editor takes the wheel where it covers the cell.
        QWidget* target = grid->indexWidget(grid->currentIndex());
        if (!target) target = viewport;
        const QPoint local = target->mapFrom(viewport, at);
        QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, QWheelEvent::DefaultDeltasPerStep),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    } else if (token.startsWith(u'@')) {
        QPoint at;
        const bool twice = token.startsWith(QStringLiteral("@@"));
        if (twice) {
            const QStringList cell = token.mid(2).split(u',');
            const QModelIndex index = grid->model()->index(cell.value(0).toInt(), cell.value(1).toInt());
            if (!index.isValid()) return false;
            at = grid->visualRect(index).center();
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        } else if (token == u"@below") {
            at = QPoint(viewport->width() / 2, viewport->height() - 5);
            if (grid->indexAt(at).isValid()) return false;
        } else {
            const QStringList cell = token.mid(1).split(u',');
            const QModelIndex index = grid->model()->index(cell.value(0).toInt(), cell.value(1).toInt());
            if (!index.isValid()) return false;
            at = grid->visualRect(index).center();
        }
        if (!twice) QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    } else if (token == u"!close") {
        w.form->close();  // as the title bar's close button does
    } else if (token.startsWith(u'!')) {
        QWidget* target = w.form->findChild<QWidget*>(token.mid(1));
        if (!target || !target->isVisible()) return false;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    } else {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), token);
    }
    // Enter commits through a queued call.
    QCoreApplication::processEvents();
    return true;
}

// Blank-separated steps; a failed step is reported and ends the script.
inline bool runScript(window_test::WindowRun& w, const QString& script) {
    for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
        if (!runStep(w, token)) {
            qWarning("script step %s could not be carried out", qPrintable(token));
            return false;
        }
    }
    return true;
}

// Every row as "qtd|dd/MM/yyyy|hh:mm", a row being entered included; "closed" for a closed table.
inline QStringList tableRows(const dispatch::ScheduleTable& tmp) {
    if (!tmp.isOpen()) return {QStringLiteral("closed")};
    QStringList out;
    for (std::size_t i = 0; i < tmp.rowCount(); ++i) {
        const dispatch::ScheduleRow& row = tmp.row(i);
        out << (row.qtd ? QString::number(*row.qtd) : QString()) + u'|' + QString::fromStdString(row.dtEnvioText()) +
                   u'|' + QString::fromStdString(row.hr_envio);
    }
    return out;
}

}  // namespace schedule_test
