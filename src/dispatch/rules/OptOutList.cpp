/*
 * Reads the opt-out list and answers whether a phone is on it. parseOptOutLine decides what a line
 * means, and the other readers go through it. OptOutList::parse packs each number into an integer
 * key, sorts the keys and keeps the line of each, so lineOf needs only a binary search. Stored and
 * queried phones both pass through phoneKey, which is what makes different spellings of a number
 * meet. loadOptOutList adds the checks on the file itself.
 */
#include "dispatch/OptOutList.h"

#include <algorithm>
#include <cerrno>

#include "common/CodePage.h"
#include "common/ErrorText.h"
#include "common/FileDescriptor.h"
#include "common/Files.h"
#include "common/PathText.h"
#include "common/Trim.h"
#include "common/UserFolders.h"

namespace dispatch {
namespace {

constexpr std::size_t kReadChunk = 4096;
// The digit counts a list line may have to be read as a phone; kFewestListable and kMostListable
// are the narrower range that listablePhone accepts.
constexpr std::size_t kFewestDigits = 8;
constexpr std::size_t kMostDigits = 15;  // the longest international number
constexpr std::string_view kCountryCode = "55";
constexpr std::size_t kFewestListable = 10;
constexpr std::size_t kMostListable = 13;
constexpr std::string_view kSeparators = " \t+-()./";
constexpr std::size_t kDateLength = 10;  // dd/mm/aaaa

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks the shape only, so 99/99/9999 passes. The length is tested first, which keeps the fixed
// indexes in range.
bool isDate(std::string_view text) {
    if (text.size() != kDateLength || text[2] != '/' || text[5] != '/') return false;
    for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (!isDigit(text[i])) return false;
    return true;
}

// The digits and their count in one word (leading zeros count: 011... is not 11...);
// nullopt for a number no list line can hold.
std::optional<std::uint64_t> packed(std::string_view telefone) {
    const std::string key = phoneKey(telefone);
    if (key.empty() || key.size() > kMostDigits) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : key) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    constexpr int kCountAt = 56;  // 10^15 needs 50 bits
    // The value takes the low bits and the count the byte from bit 56: "011" is 11 with count 3
    // and "11" is 11 with count 2, two different keys.
    return value | (static_cast<std::uint64_t>(key.size()) << kCountAt);
}

}  // namespace

std::filesystem::path defaultOptOutPath() {
    return common::dataFolder() / "bloqueados.txt";
}

// Reduces a phone to its digits without the country code: "+55 (11) 98765-4321" has 13 digits and
// becomes 11987654321. Only 12 or 13 digits lose the 55, because in a shorter number such as 55
// 98765-4321 it is the area code. A text without digits gives an empty key.
std::string phoneKey(std::string_view telefone) {
    std::string digits;
    for (const char c : telefone)
        if (isDigit(c)) digits += c;
    if ((digits.size() == 12 || digits.size() == 13) && digits.starts_with(kCountryCode)) digits.erase(0, 2);
    return digits;
}

// The phone, date and reason are views into `line`, so they last only as long as its text. A line
// with nothing before the '#' comes back as the default OptOutLine.
OptOutLine parseOptOutLine(std::string_view line) {
    OptOutLine parsed;
    const auto hash = line.find('#');
    const std::string_view phone = common::trimmed(line.substr(0, hash));
    if (phone.empty()) return parsed;
    // Set ahead of the checks, so each early return below reports the line as unreadable.
    parsed.kind = OptOutLine::Kind::Unreadable;
    std::size_t digits = 0;
    for (const char c : phone) {
        // Any other character spoils the whole line; picking the digits out of it could block a
        // number nobody wrote.
        if (isDigit(c)) ++digits;
        else if (kSeparators.find(c) == std::string_view::npos) return parsed;
    }
    if (digits < kFewestDigits || digits > kMostDigits) return parsed;
    parsed.kind = OptOutLine::Kind::Phone;
    parsed.phone = phone;
    if (hash == std::string_view::npos) return parsed;
    std::string_view comment = common::trimmed(line.substr(hash + 1));
    // A date counts only when it ends the comment or a blank follows: "05/03/2024 pediu" gives the
    // date and the reason "pediu", while "05/03/2024x" is all reason.
    if (isDate(comment.substr(0, kDateLength)) &&
        (comment.size() == kDateLength || comment[kDateLength] == ' ' || comment[kDateLength] == '\t')) {
        parsed.date = comment.substr(0, kDateLength);
        comment = common::trimmed(comment.substr(kDateLength));
    }
    parsed.reason = comment;
    return parsed;
}

// Numbers lines from 1 and counts blank and comment lines too, so the numbers match what an editor
// shows. A final newline does not produce an extra empty line.
void forEachOptOutLine(std::string_view text,
                       const std::function<void(int, std::string_view, const OptOutLine&)>& visit) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        visit(number, line, parseOptOutLine(line));
    }
}

// Returns a copy, trimmed and without the comment but with its separators, so it does not depend
// on `line` staying alive.
std::optional<std::string> listedPhone(std::string_view line) {
    const OptOutLine parsed = parseOptOutLine(line);
    if (parsed.kind != OptOutLine::Kind::Phone) return std::nullopt;
    return std::string(parsed.phone);
}

bool listablePhone(std::string_view phone) {
    // The '#' is refused first, since listedPhone would read just the part before it and accept
    // the rest as a comment.
    if (phone.find('#') != std::string_view::npos || !listedPhone(phone)) return false;
    // Counts the digits as written, country code included, so 55 11 98765-4321 passes with 13
    // while an 8-digit number that a list line may hold does not.
    const std::size_t digits = static_cast<std::size_t>(std::count_if(phone.begin(), phone.end(), isDigit));
    return digits >= kFewestListable && digits <= kMostListable;
}

// Writes the form parseOptOutLine reads back, as in "11987654321  # 05/03/2024 pediu"; the line
// end is left to the caller.
std::string optOutEntryLine(std::string_view phone, std::string_view date, std::string_view reason) {
    std::string line(phone);
    line += "  # ";
    line += date;
    if (!reason.empty()) {
        line += ' ';
        line += reason;
    }
    return line;
}

// Lines that cannot be read do not stop the parse; their numbers go to `unreadable` when the
// caller passes one.
OptOutList OptOutList::parse(std::string_view text, std::vector<int>* unreadable) {
    OptOutList list;
    forEachOptOutLine(text, [&](int number, std::string_view, const OptOutLine& line) {
        if (line.kind == OptOutLine::Kind::Unreadable && unreadable != nullptr) unreadable->push_back(number);
        if (line.kind != OptOutLine::Kind::Phone) return;
        if (const auto key = packed(line.phone)) list.entries_.push_back(Entry{*key, number});
    });
    // The first line that lists a number is the one named.
    std::stable_sort(list.entries_.begin(), list.entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    list.entries_.erase(std::unique(list.entries_.begin(), list.entries_.end(),
                                    [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                        list.entries_.end());
    return list;
}

// The order is that of the sorted keys, not of the file, and lines repeating an earlier number are
// absent.
std::vector<int> OptOutList::lines() const {
    std::vector<int> lines;
    lines.reserve(entries_.size());
    for (const Entry& entry : entries_) lines.push_back(entry.line);
    return lines;
}

std::optional<int> OptOutList::lineOf(std::string_view telefone) const {
    if (entries_.empty()) return std::nullopt;  // no list: asked once per line of a send or check
    const auto key = packed(telefone);
    // A phone without digits, or with more than any list line can hold, cannot be listed.
    if (!key) return std::nullopt;
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), *key,
                                        [](const Entry& entry, std::uint64_t k) { return entry.key < k; });
    // lower_bound stops at the first key not below the one sought, which may belong to another
    // number.
    if (found == entries_.end() || found->key != *key) return std::nullopt;
    return found->line;
}

OptOutLoad loadOptOutList(const std::filesystem::path& path) {
    OptOutLoad load;
    const common::Cp1252Text shown = codepage::fromUtf8(common::pathText(path));
    // Checked on the open descriptor, so the file cannot be swapped between check and read.
    common::FileDescriptor fd(common::openForReading(path, true));
    if (fd.get() < 0) {
        // Copied at once, because the calls that build the message may change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return load;  // no list can be there
        load.state = OptOutLoad::State::Refused;
        load.problem = "ERRO: nao foi possivel abrir a lista de bloqueio " + shown + " (" +
                       codepage::fromUtf8(common::errorText(error)) + ")";
        return load;
    }
    // Refused until proven otherwise: each return below leaves this state, and only a complete
    // read replaces it with Loaded.
    load.state = OptOutLoad::State::Refused;
    const auto status = common::statusOf(fd.get());
    if (!status || !status->regular) {
        load.problem = "ERRO: a lista de bloqueio " + shown + " nao e um arquivo comum";
        return load;
    }
    if (common::accessByOthers(fd.get())) {
        load.problem = "ERRO: a lista de bloqueio " + shown +
                       " pode ser lida ou alterada por outros usuarios; deixe-a so para o dono com " +
                       common::Cp1252Text(common::ownerOnlyFix(shown.bytes()));
        return load;
    }
    char chunk[kReadChunk];
    for (;;) {
        const std::ptrdiff_t got = common::readSome(fd.get(), chunk, sizeof chunk);
        if (got == 0) break;
        // What was read so far is not parsed, as half a list would let blocked numbers through.
        if (got < 0) {
            load.problem = "ERRO: nao foi possivel ler a lista de bloqueio " + shown + " (" +
                           codepage::fromUtf8(common::errorText(errno)) + ")";
            return load;
        }
        load.text.append(chunk, static_cast<std::size_t>(got));
    }
    load.state = OptOutLoad::State::Loaded;
    load.list = OptOutList::parse(load.text, &load.unreadable);
    return load;
}

}  // namespace dispatch
