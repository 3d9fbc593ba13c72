#pragma once
// The log's timestamp text, formatted once per second: a send logs thousands
// of lines within the same second.
#include <QDateTime>
#include <QString>

namespace app {

class LogTimestamp {
public:
    // The timestamp of `now` as the log writes it (the date alone at midnight).
    const QString& text(const QDateTime& now);

private:
    qint64 day_ = -1;
    int second_ = -1;
    QString text_;
};

}  // namespace app
