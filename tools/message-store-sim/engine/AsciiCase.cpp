#include "AsciiCase.h"

namespace sim {
namespace {

std::string shifted(std::string_view s, char first, char last, char to) {
    std::string out(s);
    for (char& c : out)
        if (c >= first && c <= last) c = static_cast<char>(c - first + to);
    return out;
}

}  // namespace

std::string asciiUpper(std::string_view s) { return shifted(s, 'a', 'z', 'A'); }
std::string asciiLower(std::string_view s) { return shifted(s, 'A', 'Z', 'a'); }

}  // namespace sim
