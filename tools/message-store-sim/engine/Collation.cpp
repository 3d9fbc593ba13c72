#include "Collation.h"

#include <string>

#include "gateway/CodePage.h"

namespace sim {
namespace {

std::string_view withoutTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Upper case by Windows-1252's rules; characters outside it compare as they are.
std::u16string folded(std::string_view utf8) {
    std::u16string units = codepage::utf8ToUtf16(utf8);
    for (char16_t& u : units) {
        const std::u16string one(1, u);
        const std::string byte = codepage::fromUtf16(one);
        if (byte.size() != 1 || (byte[0] == '?' && u != u'?')) continue;
        u = codepage::toUtf16(std::string(1, codepage::toUpper(byte[0])))[0];
    }
    return units;
}

}  // namespace

bool Collation::equal(std::string_view a, std::string_view b) const {
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    if (caseSensitive_) return a == b;
    return folded(a) == folded(b);
}

}  // namespace sim
