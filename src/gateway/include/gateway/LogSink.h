#pragma once
#include <string>

namespace gateway {

// Where the core reports its steps: the window's activity log, or a test's record.
class LogSink {
public:
    virtual ~LogSink() = default;
    // One message in Windows-1252; the log adds the timestamp.
    virtual void logLine(const std::string& message) = 0;
};

}  // namespace gateway
