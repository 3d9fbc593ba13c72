#include "ServerLog.h"

#include <iostream>

namespace sim::tds {

std::string ServerLog::escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

void ServerLog::line(const std::string& text) {
    if (quiet_) return;
    // Names and texts come from clients: a control character must not start a line of its own.
    const std::string safe = escaped(text);
    std::lock_guard lock(mutex_);
    std::cerr << "message-store-sim: " << safe << std::endl;
}

}  // namespace sim::tds
