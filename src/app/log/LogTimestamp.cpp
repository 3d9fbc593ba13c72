#include "log/LogTimestamp.h"

#include "text/DateTimeText.h"

namespace app {

const QString& LogTimestamp::text(const QDateTime& now)
{
    const qint64 day = now.date().toJulianDay();
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    if (day != day_ || second != second_ || text_.isNull()) {
        text_ = dateTimeText(now);
        day_ = day;
        second_ = second;
    }
    return text_;
}

}  // namespace app
