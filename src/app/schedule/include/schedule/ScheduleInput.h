#pragma once
// How the grid's masked editors turn what was typed into schedule values.
#include <QDate>
#include <QString>
#include <optional>

#include "dispatch/ScheduleDate.h"

namespace schedule {

// Qt's mask letter '0' is a digit place that may stay blank ('9' would demand a digit).
inline constexpr const char* kTimeInputMask = "00:00";

// Each run of d or M becomes two digit places, the run of y four; every other
// character stays fixed in the mask and is stored with the text.
QString dateInputMask(const QString& shortDateFormat);

// What a date editor holds: nothing, a day, or something that is no day.
struct DateEntry {
    enum class Kind { Empty, Date, Invalid };
    Kind kind = Kind::Empty;
    dispatch::ScheduleDate date{};
};

// Reads the editor's text as displayed, blanks as spaces, in the "dd/MM/yyyy" layout.
DateEntry readDateEntry(const QString& displayed);

// The time text as stored, five characters, read by the server as the check reads it:
// the hours' digits at the right of their places, a lone minutes digit with a 0 before
// it (" 8:30" stays, "8 : 5" becomes " 8:05"); a part with no digit stays blank, and
// the text is empty when no digit was typed at all.
QString storedTimeText(const QString& displayed);

QDate toQDate(const dispatch::ScheduleDate& date);
dispatch::ScheduleDate fromQDate(const QDate& date);

}  // namespace schedule
