#pragma once
// The local date and time to the second. Turning the system clock into local time
// reads the time-zone file each time, so it is done once per second of UTC, not
// once per log line.
#include <QDateTime>

namespace app {

class LocalClock {
public:
    QDateTime now();

private:
    qint64 second_ = -1;  // the UTC second `local_` was converted for
    QDateTime local_;
};

}  // namespace app
