#include "common/Trim.h"

namespace common {

namespace {
// Compared as unsigned: Windows-1252 letters above 127 are text, not blanks.
bool isTrimmable(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
}  // namespace

std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmable(text[begin])) ++begin;
    while (end > begin && isTrimmable(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool isBlank(std::string_view text) {
    return trimmed(text).empty();
}

}  // namespace common
