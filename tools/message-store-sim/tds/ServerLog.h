#pragma once
// One line per event on standard error; lines from concurrent sessions never interleave.
#include <mutex>
#include <string>
#include <string_view>

namespace sim::tds {

class ServerLog {
public:
    explicit ServerLog(bool quiet = false) : quiet_(quiet) {}
    void line(const std::string& text);
    // Backslash doubled, control characters and line separators escaped (see escapeControls).
    static std::string escaped(std::string_view text);

private:
    std::mutex mutex_;
    bool quiet_;
};

}  // namespace sim::tds
