/*
 * Keeps the formatted timestamp and rebuilds it only when the day or the second of the day
 * differs; callers get a reference to that kept text, which a later call may overwrite.
 */
#include "log/LogTimestamp.h"

#include "common/LogTimestamp.h"

namespace app {

const QString& LogTimestamp::text(const QDateTime& now) {
    const qint64 day = now.date().toJulianDay();
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    if (day != day_ || second != second_ || text_.isNull()) {
        const QDate date = now.date();
        const QTime time = now.time();
        text_ = QString::fromLatin1(
            common::logTimestamp({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()}));
        day_ = day;
        second_ = second;
    }
    return text_;
}

}  // namespace app
