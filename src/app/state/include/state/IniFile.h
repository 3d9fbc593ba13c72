#pragma once
// A small initialisation-file editor with the text rules of the Windows
// profile functions. The common libraries (QSettings included) re-encode keys
// such as "NormPos(1920x1080)" and reorder files, so we keep our own: it edits
// the text in place and leaves every line it does not write as it was.
// Texts are Windows-1252 bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string_view text);

    // The value of the first matching entry of the first matching section,
    // names compared without regard to case; trimmed, one enclosing pair of
    // double or single quotes removed. nullopt when there is no such entry.
    std::optional<std::string> readString(std::string_view section, std::string_view key) const;

    // A decimal 32-bit integer; nullopt when missing or not a number.
    std::optional<int> readInteger(std::string_view section, std::string_view key) const;

    // Updates the entry in place, or adds it at the end of its section,
    // or adds the section at the end of the file.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);

    // A whole text as a decimal 32-bit integer with an optional sign.
    static std::optional<int> toInteger(std::string_view text);

    std::string text() const;

private:
    struct Line {
        std::string body;  // without its line break
        std::string end;   // "\r\n", "\n", "\r" or "" for a last line without one
    };
    struct Range {
        std::size_t header;  // index of the "[section]" line
        std::size_t end;     // one past the section's last line
    };

    std::optional<Range> findSection(std::string_view section) const;
    std::optional<std::size_t> findEntry(const Range& range, std::string_view key) const;
    std::string lineBreak() const;

    std::vector<Line> lines_;
};

}  // namespace app
