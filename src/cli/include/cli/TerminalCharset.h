#pragma once
// The tool's texts are UTF-8; a terminal under a locale of another character set
// (LC_ALL=C, a Latin-1 locale) gets them in its own, with '?' for what it lacks.
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace cli {

class TerminalCharset {
public:
    // codeset: as nl_langinfo(CODESET) names it ("UTF-8", "ANSI_X3.4-1968", "ISO-8859-1").
    explicit TerminalCharset(std::string codeset);
    // The character set of the environment's locale (LC_ALL, LC_CTYPE, LANG).
    static TerminalCharset fromEnvironment();

    bool isUtf8() const { return utf8_; }
    const std::string& codeset() const { return codeset_; }
    // Malformed UTF-8 and characters the set lacks become '?'.
    std::string convert(std::string_view utf8) const;

private:
    std::string codeset_;
    bool utf8_;
};

// For as long as it lives, what goes to standard output and error is converted when
// that stream is a terminal and the locale is not UTF-8; files and pipes keep UTF-8.
class TerminalOutput {
public:
    TerminalOutput();
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

private:
    class Converter;
    std::unique_ptr<Converter> out_;
    std::unique_ptr<Converter> err_;
};

// `text` as the controlling terminal shows it, for what is written to /dev/tty.
std::string forTerminal(std::string_view utf8);

}  // namespace cli
