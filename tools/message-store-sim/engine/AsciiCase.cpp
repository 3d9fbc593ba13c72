/*
 * Folds ASCII letters by moving them a fixed distance between the two letter ranges, so each other
 * byte, including those of multi-byte UTF-8 characters, passes through unchanged.
 */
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

std::string asciiUpper(std::string_view s) {
    return shifted(s, 'a', 'z', 'A');
}
std::string asciiLower(std::string_view s) {
    return shifted(s, 'A', 'Z', 'a');
}

bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Folding keeps the length, so different sizes settle the answer and b[i] stays in range.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace sim
