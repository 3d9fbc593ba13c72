#pragma once
// Paces the repaints of the log view: a send writes a line per record, and
// painting the view for each of them costs far more than the line itself.
#include <QElapsedTimer>
#include <QTimer>

class QWidget;

namespace app {

class LogRepaintPacer {
public:
    // At most one repaint of `view` per `interval` milliseconds; the last line
    // is always painted once the interval has passed.
    LogRepaintPacer(QWidget& view, int interval);

    // Before a line is appended: holds the view's updates back when it was painted
    // less than an interval ago, and makes sure the held-back lines follow.
    void beforeAppend();

private:
    void release();

    QWidget& view_;
    int interval_;
    QElapsedTimer sincePaint_;
    QTimer pending_;
};

}  // namespace app
