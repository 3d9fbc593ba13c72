#pragma once
// The hours and week days messages may go out in, when the settings set them
// (envio.Horario=HH:MM-HH:MM, envio.Dias=seg ter qua qui sex).
#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/Text.h"

namespace dispatch {

struct SendingHours {
    int from = 0;          // minutes after midnight, inclusive
    int to = 24 * 60 - 1;  // inclusive; before `from` when the hours run past midnight
    std::array<bool, 7> days{true, true, true, true, true, true, true};  // dom (0) to sab (6)

    // "HH:MM-HH:MM", and ", seg-sex" when not every day is in.
    common::Cp1252Text text() const;
    // Whether a moment (its week day, hour and minute) lies inside.
    bool allows(int weekDay, int hour, int minute) const;
    bool allows(const std::tm& local) const { return allows(local.tm_wday, local.tm_hour, local.tm_min); }
};

struct SendingHoursLoad {
    std::optional<SendingHours> hours;  // nullopt: neither value set, nothing is held back
    std::string problem;                // a value that does not read (Windows-1252)
};

// From the two settings' values; an empty value is one not set.
SendingHoursLoad parseSendingHours(std::string_view horario, std::string_view dias);

// The local time now; tests put another clock in its place.
using LocalClock = std::function<std::tm()>;
std::tm localNow();

}  // namespace dispatch
