/*
 * Writes a schedule row's date and time as text, year first or as entered, and reads typed text
 * back into a date with an optional time. Reading goes through a small cursor that passes over
 * spaces before each item, and any departure from the expected order gives nullopt.
 */
#include "dispatch/ScheduleText.h"

#include "dispatch/ScheduleTable.h"

namespace dispatch {

namespace {

// substr throws when the start lies past the end; an empty date must give empty parts instead.
std::string_view charactersAt(std::string_view text, std::size_t from, std::size_t count) {
    if (from >= text.size()) return {};
    return text.substr(from, count);
}

// A cursor over the text being read.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    bool atEnd() {
        skipBlanks();
        return pos_ == text_.size();
    }
    // On a mismatch the character stays unread, though the blanks before it are passed.
    bool take(char c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Between minDigits and maxDigits digits, no more.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits) {
        skipBlanks();
        std::size_t digits = 0;
        int value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (++digits > maxDigits) return std::nullopt;
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        if (digits < minDigits) return std::nullopt;
        return value;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// "04/01/2027" with "09:30" gives "2027/01/04 09:30"; an empty date leaves the separators, "//
// 09:30".
std::string scheduleText(std::string_view dateText, std::string_view hrEnvio) {
    std::string text;
    text.append(charactersAt(dateText, 6, 4)).append("/");
    text.append(charactersAt(dateText, 3, 2)).append("/");
    text.append(charactersAt(dateText, 0, 2)).append(" ");
    text.append(hrEnvio);
    return text;
}

std::string scheduleText(const ScheduleRow& row) {
    return scheduleText(row.dtEnvioText(), row.hr_envio);
}

std::string scheduleEntryText(const ScheduleRow& row) {
    return row.dtEnvioText() + " " + row.hr_envio;
}

// "4/1/2027 9:05" reads as 04/01/2027, hour 9, minute 5.
std::optional<ScheduleMoment> readScheduleDateTime(std::string_view text) {
    Scanner scan(text);
    const auto day = scan.number(1, 2);
    if (!day || !scan.take('/')) return std::nullopt;
    const auto month = scan.number(1, 2);
    if (!month || !scan.take('/')) return std::nullopt;
    const auto year = scan.number(4, 4);
    if (!year) return std::nullopt;
    const ScheduleDate date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                            std::chrono::day{static_cast<unsigned>(*day)}};
    if (!isValidScheduleDate(date)) return std::nullopt;

    // Trailing blanks count as the end, so what scheduleEntryText() writes for a row without a
    // time reads as a date alone.
    if (scan.atEnd()) return ScheduleMoment{date, std::nullopt, std::nullopt};
    const auto hour = scan.number(1, 2);
    if (!hour || !scan.take(':')) return std::nullopt;
    const auto minute = scan.number(1, 2);
    // Anything after the minutes, such as seconds, refuses the whole text.
    if (!minute || !scan.atEnd()) return std::nullopt;
    if (*hour > 23 || *minute > 59) return std::nullopt;
    return ScheduleMoment{date, hour, minute};
}

}  // namespace dispatch
