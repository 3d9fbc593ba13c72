/*
 * Walks the text byte by byte and copies it out, replacing control characters and line separators
 * with visible backslash escapes.
 */
#include "ControlEscapes.h"

namespace sim::tds {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void hexEscape(std::string& out, const char* prefix, unsigned value, int digits) {
    out += prefix;
    // Takes the highest hex digit first: 0x1B with two digits shifts by 4, then by 0, and gives
    // 1b.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string escapeControls(std::string_view utf8, bool shortForms) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Gives 0 past the end, so a sequence cut short matches none of the multi-byte cases and
        // its bytes are copied as they are.
        const auto next = [&](std::size_t k) {
            return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u;
        };
        if (c == '\\') {
            out += "\\\\";
        } else if (shortForms && (c == '\t' || c == '\r' || c == '\n')) {
            out += c == '\t' ? "\\t" : c == '\r' ? "\\r" : "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            hexEscape(out, "\\x", c, 2);
        } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080..U+009F
            hexEscape(out, "\\u", next(1), 4);
            i += 1;
        } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {  // U+2028, U+2029
            // For the bytes E2 80 A8 this is 0x2000 | 0x28 = 0x2028.
            hexEscape(out, "\\u", 0x2000u | (next(2) - 0x80u), 4);
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace sim::tds
