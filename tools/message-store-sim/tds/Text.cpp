#include "Text.h"

namespace sim::tds {

std::string utf16leToUtf8(std::span<const std::uint8_t> bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return utf16ToUtf8(units);
}

}  // namespace sim::tds
