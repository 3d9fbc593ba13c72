#pragma once
// The character set of the user's terminal, and conversion from UTF-8 into it.
#include <string>
#include <string_view>

namespace common {

// As nl_langinfo(CODESET) names it for the environment's locale (LC_ALL, LC_CTYPE, LANG):
// "UTF-8", "ANSI_X3.4-1968", "ISO-8859-1". On Windows "UTF-8": the console is set to it.
std::string localeCodeset();

// UTF-8 characters, one at a time, into another character set.
class CharsetConverter {
public:
    explicit CharsetConverter(const std::string& codeset);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    bool ok() const { return ok_; }
    // One character; false when the set lacks it.
    bool convert(std::string_view character, std::string& out);

private:
    void* handle_ = nullptr;  // iconv's descriptor on POSIX
    unsigned codePage_ = 0;   // the code page on Windows
    bool ok_ = false;
};

}  // namespace common
