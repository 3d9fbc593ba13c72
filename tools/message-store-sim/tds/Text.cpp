#include "Text.h"

namespace sim::tds {
namespace {

// The bytes Windows-1252 leaves undefined; the code page module passes them
// through as the C1 control of the same value, a varchar holds '?' instead.
bool isUndefinedInCp1252(char c) {
    switch (static_cast<unsigned char>(c)) {
        case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D: return true;
        default: return false;
    }
}

}  // namespace

std::string utf16leToUtf8(std::span<const std::uint8_t> bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return utf16ToUtf8(units);
}

std::string utf8ToCp1252(std::string_view utf8) {
    std::string out = codepage::fromUtf8(utf8);
    for (char& c : out)
        if (isUndefinedInCp1252(c)) c = '?';
    return out;
}

}  // namespace sim::tds
