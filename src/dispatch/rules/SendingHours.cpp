/*
 * Decides whether messages may go out at a given local time. parseSendingHours turns the two
 * settings into a SendingHours or a problem text, allows tests a weekday and time against it, and
 * text writes it back for people. Times are minutes since midnight, and days are indexes from
 * Sunday as 0, the numbering std::tm uses.
 */
#include "dispatch/SendingHours.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/LocalTime.h"
#include "common/Trim.h"

namespace dispatch {
namespace {

constexpr int kMinutesPerHour = 60;
// The position is the day's index in SendingHours::days, so the order must stay as it is.
constexpr std::array<std::string_view, 7> kDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sab"};

// "HH:MM" exactly, two digits each.
std::optional<int> readClock(std::string_view text) {
    // "8:00" is refused for its length, which also keeps the indexes below in range.
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    if (hour > 23 || minute > 59) return std::nullopt;
    // 08:30 gives 8 * 60 + 30 = 510.
    return hour * kMinutesPerHour + minute;
}

std::optional<int> dayIndex(std::string_view name) {
    std::string lower;
    // std::tolower is undefined for negative values, so the byte is made unsigned first; "SEG" and
    // "seg" both give 1.
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < kDayNames.size(); ++i)
        if (lower == kDayNames[i]) return static_cast<int>(i);
    return std::nullopt;
}

std::string clockText(int minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / kMinutesPerHour, minutes % kMinutesPerHour);
    return text;
}

// As envio.Dias takes them: a run of three days or more as "seg-sex", others by name.
std::string daysText(const std::array<bool, 7>& days) {
    // Runs do not wrap around the week's end: Friday to Sunday comes out as "dom sex sab". Monday
    // to Friday gives "seg-sex", and Monday with Tuesday gives "seg ter".
    std::string text;
    for (std::size_t day = 0; day < days.size();) {
        if (!days[day]) {
            ++day;
            continue;
        }
        std::size_t last = day;
        while (last + 1 < days.size() && days[last + 1]) ++last;
        if (!text.empty()) text += ' ';
        if (last - day >= 2) {
            text += std::string(kDayNames[day]) + "-" + std::string(kDayNames[last]);
        } else {
            text += kDayNames[day];
            if (last > day) text += " " + std::string(kDayNames[last]);
        }
        day = last + 1;
    }
    return text;
}

}  // namespace

common::Cp1252Text SendingHours::text() const {
    common::Cp1252Text text(clockText(from) + "-" + clockText(to));
    // Outside the days, the hours alone would name a time that is inside.
    const bool everyDay = std::find(days.begin(), days.end(), false) == days.end();
    if (!everyDay) text += common::Cp1252Text(", " + daysText(days));
    return text;
}

// Both ends are inside: 08:00-20:00 still allows 20:00 but not 20:01. When `from` is later than
// `to` the hours cross midnight, so 22:00-02:00 takes anything from 1320 up or up to 120.
bool SendingHours::allows(int weekDay, int hour, int minute) const {
    if (weekDay < 0 || weekDay > 6) return false;
    const int at = hour * kMinutesPerHour + minute;
    const bool inHours = from <= to ? (at >= from && at <= to) : (at >= from || at <= to);
    // Hours past midnight belong to the day they started on.
    const int day = from > to && at <= to ? (weekDay + 6) % 7 : weekDay;
    // With 22:00-02:00, Monday at 01:00 asks for Sunday, (1 + 6) % 7 = 0, so the night that began
    // on Sunday runs to its end even if Monday is off.
    return inHours && days[static_cast<std::size_t>(day)];
}

SendingHoursLoad parseSendingHours(std::string_view horario, std::string_view dias) {
    horario = common::trimmed(horario);
    dias = common::trimmed(dias);
    SendingHoursLoad load;
    // With both settings empty the result has neither hours nor a problem; with one empty, that
    // half keeps the defaults of SendingHours.
    if (horario.empty() && dias.empty()) return load;
    SendingHours hours;
    if (!horario.empty()) {
        const auto dash = horario.find('-');
        const auto from =
            dash == std::string_view::npos ? std::nullopt : readClock(common::trimmed(horario.substr(0, dash)));
        const auto to =
            dash == std::string_view::npos ? std::nullopt : readClock(common::trimmed(horario.substr(dash + 1)));
        // Equal ends are refused, since allows would read them as a single minute of the day.
        if (!from || !to || *from == *to) {
            load.problem = "envio.Horario deve ser HH:MM-HH:MM (por exemplo 08:00-20:00)";
            return load;
        }
        hours.from = *from;
        hours.to = *to;
    }
    if (!dias.empty()) {
        // Cleared first, so only the days named below count.
        hours.days.fill(false);
        std::string_view rest = dias;
        while (!rest.empty()) {
            const auto cut = rest.find_first_of(" \t,;");
            const std::string_view word = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            // Two separators in a row, as in "seg, qua", leave an empty word between them.
            if (word.empty()) continue;
            // "seg-sex" names the days between, in week order.
            const auto dash = word.find('-');
            const auto first = dayIndex(word.substr(0, dash));
            const auto last = dash == std::string_view::npos ? first : dayIndex(word.substr(dash + 1));
            if (!first || !last) {
                load.problem = "envio.Dias aceita dom seg ter qua qui sex sab (ou um intervalo como seg-sex)";
                return load;
            }
            // Goes on past Saturday, so "sex-seg" sets 5, 6, 0 and 1. The end is tested after the
            // day is set, which lets a single day finish in one pass.
            for (int day = *first;; day = (day + 1) % 7) {
                hours.days[static_cast<std::size_t>(day)] = true;
                if (day == *last) break;
            }
        }
    }
    // Set only here, so a return with a problem carries no half-read hours.
    load.hours = hours;
    return load;
}

std::tm localNow() {
    return common::localTime(std::time(nullptr));
}

}  // namespace dispatch
