/*
 * Lets callers holding raw bytes use the string_view-based UTF-16LE decoder.
 */
#include "Text.h"

namespace sim::tds {

std::string utf16leToUtf8(std::span<const std::uint8_t> bytes) {
    return text::utf16leToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace sim::tds
