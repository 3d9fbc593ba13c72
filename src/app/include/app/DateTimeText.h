#pragma once
// The tool's fixed date and time formats, whatever the system's regional settings.
#include <QDateTime>
#include <QString>

namespace app {

inline constexpr char dateFormat[] = "dd/MM/yyyy";
inline constexpr char timeFormat[] = "HH:mm:ss";  // 24-hour clock

// Makes the formats and the "." decimal separator process-wide (QLocale's default).
void fixFormats();

// "dd/MM/yyyy HH:mm:ss", or the date alone when the time of day is exactly
// 00:00:00 to the second (milliseconds do not count).
QString dateTimeText(const QDateTime& value);
QString dateText(QDate value);

}  // namespace app
