/*
 * Gives the local time in whole seconds, converting it again only when the second changes.
 */
#include "log/LocalClock.h"

namespace app {

QDateTime LocalClock::now() {
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != second_) {
        local_ = QDateTime::fromSecsSinceEpoch(second, Qt::LocalTime);
        second_ = second;
    }
    return local_;
}

}  // namespace app
