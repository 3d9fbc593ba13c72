#include "ServerLog.h"

#include <iostream>

#include "ControlEscapes.h"

namespace sim::tds {

std::string ServerLog::escaped(std::string_view text) {
    return escapeControls(text, false);
}

void ServerLog::line(const std::string& text) {
    if (quiet_) return;
    // Names and texts come from clients: a control character must not start a line of its own.
    const std::string safe = escaped(text);
    std::lock_guard lock(mutex_);
    std::cerr << "message-store-sim: " << safe << std::endl;
}

}  // namespace sim::tds
