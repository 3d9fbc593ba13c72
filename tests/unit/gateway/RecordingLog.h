#pragma once
#include <string>
#include <vector>

#include "gateway/LogSink.h"

// Keeps every line it is given.
class RecordingLog : public gateway::LogSink {
public:
    void logLine(common::Cp1252View message) override { lines.emplace_back(message.bytes()); }
    std::vector<std::string> lines;
};
