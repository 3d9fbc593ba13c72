/*
 * Compares two texts once the trailing blanks of both are cut, byte by byte or through the
 * case-blind comparison in ServerText.
 */
#include "Collation.h"

#include "ServerText.h"

namespace sim {
namespace {

std::string_view withoutTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool Collation::equal(std::string_view a, std::string_view b) const {
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    if (caseSensitive_) return a == b;
    return text::sameIgnoringCase(a, b);
}

}  // namespace sim
