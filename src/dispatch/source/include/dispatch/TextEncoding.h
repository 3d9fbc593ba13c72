#pragma once
// Which encoding a batch file's text is in, and its conversion to the tool's
// Windows-1252 when it turns out to be UTF-8.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "batch/BatchFileReader.h"
#include "batch/LineNumber.h"

namespace dispatch {

enum class TextEncoding {
    Ascii,        // nothing above 127: the same bytes in every encoding in question
    Windows1252,  // bytes above 127 that are not well-formed UTF-8
    Utf8,         // well-formed UTF-8 with characters beyond ASCII
};

enum class TextConversion { None, Utf8ToWindows1252 };

struct EncodingScan {
    TextEncoding encoding = TextEncoding::Ascii;
    bool byteOrderMark = false;                // a UTF-8 byte-order mark opens the first line
    batch::LineNumber firstUnconvertibleLine;  // UTF-8: first line with a character Windows-1252 lacks, 0 if none
};

// Looks at what the reading rules yield, line by line: blank lines and the rest
// after a Ctrl-Z are never sent, so they do not count.
class EncodingClassifier {
public:
    void add(const batch::NonBlankLine& line);
    EncodingScan result() const;

private:
    bool nonAscii_ = false;
    bool validUtf8_ = true;
    bool byteOrderMark_ = false;
    batch::LineNumber firstUnconvertible_;
};

// Throws batch::FileError when the file cannot be read.
EncodingScan scanEncoding(const std::filesystem::path& path);

// The line as a send takes it; nullopt when a character has no Windows-1252 byte.
// The byte-order mark of line 1 is dropped by the conversion.
std::optional<std::string> convertLine(std::string_view text, batch::LineNumber number, TextConversion conversion);

}  // namespace dispatch
