#include "state/IniFile.h"

#include "common/CodePage.h"

#include <charconv>

namespace app {

namespace {

// The profile functions' blanks: white space but the line breaks. Unlike the
// tool's own trimming rule, other control bytes are text to them.
constexpr std::string_view kProfileBlanks = " \t\v\f";

std::string_view withoutProfileBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(kProfileBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kProfileBlanks);
    return s.substr(first, last - first + 1);
}

// The name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view body) {
    const std::string_view s = withoutProfileBlanks(body);
    if (s.empty() || s.front() != '[') return std::nullopt;
    const auto close = s.rfind(']');
    if (close == 0 || close == std::string_view::npos) return std::nullopt;
    return withoutProfileBlanks(s.substr(1, close - 1));
}

struct Entry {
    std::string_view key;    // trimmed, as spelled in the file
    std::string_view value;  // trimmed, quotes still on
};

// A key=value line; comments (";") and lines without "=" are not entries.
std::optional<Entry> entryOf(std::string_view body) {
    const std::string_view s = withoutProfileBlanks(body);
    if (s.empty() || s.front() == ';' || s.front() == '[') return std::nullopt;
    const auto eq = s.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Entry{withoutProfileBlanks(s.substr(0, eq)), withoutProfileBlanks(s.substr(eq + 1))};
}

bool quotedBy(std::string_view v, char quote) {
    return !v.empty() && v.front() == quote && v.back() == quote;
}

// The profile functions take off one pair of either kind of quote.
std::string withoutDoubleOrSingleQuotes(std::string_view v) {
    if (v.size() >= 2 && (quotedBy(v, '"') || quotedBy(v, '\''))) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A value that already looks quoted gets one more pair, so that reading
// gives back exactly what was written. A line break would split the entry
// and could inject lines of its own, so it is written as a blank.
std::string storedForm(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    if (quotedBy(v, '"') || quotedBy(v, '\'')) return '"' + v + '"';
    return v;
}

}  // namespace

IniFile::IniFile(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto brk = text.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) {
            lines_.push_back({std::string(text.substr(pos)), ""});
            break;
        }
        const std::size_t len = (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1;
        lines_.push_back({std::string(text.substr(pos, brk - pos)), std::string(text.substr(brk, len))});
        pos = brk + len;
    }
}

std::optional<IniFile::Range> IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].body);
        if (!name || !codepage::sameIgnoringCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end].body)) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::findEntry(const Range& range, std::string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto entry = entryOf(lines_[i].body);
        if (entry && codepage::sameIgnoringCase(entry->key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::readString(std::string_view section, std::string_view key) const {
    const auto range = findSection(section);
    if (!range) return std::nullopt;
    const auto at = findEntry(*range, key);
    if (!at) return std::nullopt;
    return withoutDoubleOrSingleQuotes(entryOf(lines_[*at].body)->value);
}

std::optional<int> IniFile::readInteger(std::string_view section, std::string_view key) const {
    const auto text = readString(section, key);
    return text ? toInteger(*text) : std::nullopt;
}

std::optional<int> IniFile::toInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string IniFile::lineBreak() const {
    for (const Line& line : lines_)
        if (!line.end.empty()) return line.end;
    return "\r\n";  // as the profile functions write a new file
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string entryLine = std::string(key) + '=' + storedForm(value);
    const std::string brk = lineBreak();
    const auto range = findSection(section);
    if (!range) {
        if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = brk;
        if (!lines_.empty() && !withoutProfileBlanks(lines_.back().body).empty()) lines_.push_back({"", brk});
        lines_.push_back({'[' + std::string(section) + ']', brk});
        lines_.push_back({entryLine, brk});
        return;
    }
    if (const auto at = findEntry(*range, key)) {
        // keep the key as the file spells it
        lines_[*at].body = std::string(entryOf(lines_[*at].body)->key) + '=' + storedForm(value);
        return;
    }
    std::size_t last = range->header;  // the section's last non-blank line
    for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (!withoutProfileBlanks(lines_[i].body).empty()) last = i;
    if (lines_[last].end.empty()) lines_[last].end = brk;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), Line{entryLine, brk});
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

std::string IniFile::text() const {
    std::string out;
    for (const Line& line : lines_) out += line.body + line.end;
    return out;
}

}  // namespace app
