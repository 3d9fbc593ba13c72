#pragma once
#include "common/Text.h"

namespace gateway {

// Where the core reports its steps: the window's activity log, or a test's record.
class LogSink {
public:
    virtual ~LogSink() = default;
    // One message; the log adds the timestamp.
    virtual void logLine(common::Cp1252View message) = 0;
    // A line that says why something failed: the window logs it as any other, the
    // command line also tells it where scripts look for failures.
    virtual void logFailure(common::Cp1252View message) { logLine(message); }
};

}  // namespace gateway
