#include "ServerLog.h"

#include <iostream>

namespace sim::tds {

void ServerLog::line(const std::string& text) {
    if (quiet_) return;
    std::lock_guard lock(mutex_);
    std::cerr << "message-store-sim: " << text << std::endl;
}

}  // namespace sim::tds
