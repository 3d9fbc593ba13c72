#pragma once
#include <string>
#include <vector>

#include "gateway/LogSink.h"

// Keeps every line it is given.
class RecordingLog : public gateway::LogSink {
public:
    void logLine(const std::string& message) override { lines.push_back(message); }
    std::vector<std::string> lines;
};
