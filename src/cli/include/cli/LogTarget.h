#pragma once
// Where a command's activity log goes: standard output, a file appended to and
// readable by its owner only (--log), or nowhere on standard output (--quiet).
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace cli {

class LogTarget {
public:
    // UsageError when the file cannot be opened.
    LogTarget(const std::optional<std::string>& file, bool quiet);
    std::ostream& stream() { return *stream_; }

private:
    std::unique_ptr<std::ofstream> file_;
    std::unique_ptr<std::ostream> discard_;
    std::ostream* stream_;
};

}  // namespace cli
