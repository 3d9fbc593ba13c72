#include "text/DateTimeText.h"

#include <QLocale>

namespace app {

void fixFormats() {
    // The C locale: "." as decimal separator, no digit grouping, and never the
    // system's month names or day order.
    QLocale::setDefault(QLocale::c());
}

QLocale namesLocale() {
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

NamesLocaleScope::NamesLocaleScope() {
    QLocale::setDefault(namesLocale());
}

NamesLocaleScope::~NamesLocaleScope() {
    QLocale::setDefault(previous_);
}

}  // namespace app
