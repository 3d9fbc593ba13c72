#include "app/LogRepaintPacer.h"

#include <QWidget>

namespace app {

LogRepaintPacer::LogRepaintPacer(QWidget& view, int interval) : view_(view), interval_(interval) {
    pending_.setSingleShot(true);
    pending_.setInterval(interval);
    QObject::connect(&pending_, &QTimer::timeout, &view, [this] { release(); });
}

void LogRepaintPacer::beforeAppend() {
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= interval_) {
        release();
        return;
    }
    view_.setUpdatesEnabled(false);
    if (!pending_.isActive()) pending_.start();
}

void LogRepaintPacer::release() {
    pending_.stop();
    // Turning updates back on repaints the whole view with every line held back.
    if (!view_.updatesEnabled()) view_.setUpdatesEnabled(true);
    sincePaint_.restart();
}

}  // namespace app
