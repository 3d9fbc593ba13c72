/*
 * Translates between what the masked editors display and what the table stores. One function
 * builds the date mask from a short date format, two read displayed text back as a date entry or a
 * time, and the last two convert dates to and from Qt.
 */
#include "schedule/ScheduleInput.h"

namespace schedule {

namespace {

// Characters with a meaning of their own in a Qt input mask.
bool isMaskMeta(QChar c) {
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

}  // namespace

// Each run of one letter becomes one field, so d/M/yyyy and dd/MM/yy both give 00/00/0000.
QString dateInputMask(const QString& shortDateFormat) {
    QString mask;
    for (qsizetype i = 0; i < shortDateFormat.size();) {
        const QChar c = shortDateFormat[i];
        qsizetype run = 1;
        while (i + run < shortDateFormat.size() && shortDateFormat[i + run] == c) ++run;
        if (c == u'd' || c == u'M') {
            mask += QStringLiteral("00");
        } else if (c == u'y') {
            mask += QStringLiteral("0000");
        } else {
            for (qsizetype k = 0; k < run; ++k) {
                // Unescaped, such a literal would act as a mask instruction instead of showing as
                // itself.
                if (isMaskMeta(c)) mask += u'\\';
                mask += c;
            }
        }
        i += run;
    }
    return mask;
}

DateEntry readDateEntry(const QString& displayed) {
    bool anyDigit = false;
    // An untouched mask still displays its separators, so digits decide whether anything was
    // entered.
    for (const QChar c : displayed) anyDigit = anyDigit || c.isDigit();
    if (!anyDigit) return {};
    const auto date = dispatch::parseScheduleDate(displayed.toStdString());
    if (!date) return {DateEntry::Kind::Invalid, {}};
    return {DateEntry::Kind::Date, *date};
}

// Blank input gives an empty string. Otherwise "9 :5 " becomes " 9:05", while "12:" keeps two
// spaces for its missing minutes.
QString storedTimeText(const QString& displayed) {
    const qsizetype colon = displayed.indexOf(u':');
    QString hours = colon < 0 ? displayed : displayed.left(colon);
    QString minutes = colon < 0 ? QString() : displayed.mid(colon + 1);
    hours.remove(u' ');
    minutes.remove(u' ');
    if (hours.isEmpty() && minutes.isEmpty()) return {};
    if (!minutes.isEmpty()) minutes = minutes.rightJustified(2, u'0');
    return (hours.rightJustified(2, u' ') + u':' + minutes.leftJustified(2, u' ')).left(5);
}

QDate toQDate(const dispatch::ScheduleDate& date) {
    // A chrono month or day converts explicitly only to unsigned, hence the double casts.
    return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

// Needs a valid date: an invalid QDate reports 0 for its parts, so setData() checks first.
dispatch::ScheduleDate fromQDate(const QDate& date) {
    return dispatch::ScheduleDate{std::chrono::year{date.year()},
                                  std::chrono::month{static_cast<unsigned>(date.month())},
                                  std::chrono::day{static_cast<unsigned>(date.day())}};
}

}  // namespace schedule
