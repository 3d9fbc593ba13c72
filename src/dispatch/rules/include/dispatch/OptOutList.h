#pragma once
// The numbers no send may message again (people who asked to be left alone, complaints,
// the company's own staff): one phone per line of an owner-only file, compared on digits.
// An entry's comment may start with the day it was listed and go on with why:
//     5511987650002   # 04/01/2027 pediu SAIR
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Text.h"

namespace dispatch {

// $XDG_DATA_HOME/remessa/bloqueados.txt, or ~/.local/share/remessa/bloqueados.txt.
std::filesystem::path defaultOptOutPath();

// The digits of a phone, without a Brazilian country code: a 12- or 13-digit number that
// starts with 55 compares as the 10- or 11-digit number after it. Empty when it has no digits.
std::string phoneKey(std::string_view telefone);

// One line of a list file, as the list reads it: the sends, the edits and the commands
// all read the file through this alone.
struct OptOutLine {
    enum class Kind { Blank, Phone, Unreadable };  // Blank: empty or a comment alone
    Kind kind = Kind::Blank;
    std::string_view phone;   // as written, blanks around it taken off
    std::string_view date;    // "dd/mm/aaaa" at the start of its comment; empty when none
    std::string_view reason;  // the rest of the comment, trimmed
};
// `line` without its line end.
OptOutLine parseOptOutLine(std::string_view line);
// Each line of a list's text with its number (from 1), a byte-order mark and CRs taken off.
void forEachOptOutLine(std::string_view text,
                       const std::function<void(int, std::string_view, const OptOutLine&)>& visit);

// The phone a list line holds (its '#' comment and blanks taken off), or nullopt when the
// line is not one: empty, characters other than digits, blanks and "+-()./", or too few or
// too many digits.
std::optional<std::string> listedPhone(std::string_view line);

// Whether a number given to be listed is one a recipient can match: 10 to 13 digits
// (a DDD and 8 or 9 digits, with or without 55); the list file itself still reads the
// wider numbers older versions took.
bool listablePhone(std::string_view phone);

// The line that lists a new entry: the phone, then the day and the reason as its comment.
std::string optOutEntryLine(std::string_view phone, std::string_view date, std::string_view reason);

class OptOutList {
public:
    // Comment-only and blank lines are skipped quietly; a line that holds no phone is
    // noted in `unreadable` by its number.
    static OptOutList parse(std::string_view text, std::vector<int>* unreadable = nullptr);

    // The list line of the number, when listed.
    std::optional<int> lineOf(std::string_view telefone) const;
    // Every distinct number's first line, in the order of its key.
    std::vector<int> lines() const;
    // Distinct numbers listed.
    std::size_t size() const { return entries_.size(); }

private:
    // A number's digits packed into one word, sorted: a list of a million numbers stays
    // a dozen megabytes smaller than a table of strings, and each look-up is a binary search.
    struct Entry {
        std::uint64_t key;
        int line;
    };
    std::vector<Entry> entries_;
};

struct OptOutLoad {
    enum class State { Absent, Loaded, Refused };
    State state = State::Absent;
    OptOutList list;
    std::vector<int> unreadable;
    common::Cp1252Text problem;  // why it was refused
    std::string text;            // the file's bytes, as read
};

// Reads the list the way the settings file is read: a file others may read or change is
// refused, since anyone could have taken a number off it; an absent one is an empty list.
OptOutLoad loadOptOutList(const std::filesystem::path& path);

}  // namespace dispatch
