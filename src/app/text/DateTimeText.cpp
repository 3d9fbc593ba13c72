#include "text/DateTimeText.h"

#include <QLocale>

namespace app {

void fixFormats()
{
    // The C locale: "." as decimal separator, no digit grouping, and never the
    // system's month names or day order.
    QLocale::setDefault(QLocale::c());
}

QLocale namesLocale()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

NamesLocaleScope::NamesLocaleScope()
{
    QLocale::setDefault(namesLocale());
}

NamesLocaleScope::~NamesLocaleScope()
{
    QLocale::setDefault(previous_);
}

QString dateText(QDate value)
{
    return QLocale::c().toString(value, QLatin1String(dateFormat));
}

QString dateTimeText(const QDateTime& value)
{
    const QTime time = value.time();
    const QString date = dateText(value.date());
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + QLocale::c().toString(time, QLatin1String(timeFormat));
}

}  // namespace app
