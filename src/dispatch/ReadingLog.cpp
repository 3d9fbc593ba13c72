#include "dispatch/ReadingLog.h"

#include "dispatch/Utf8Question.h"
#include "common/CodePage.h"

namespace dispatch {

std::string pathText(const std::filesystem::path& path) { return codepage::fromUtf8(path.string()); }

void logOpening(gateway::LogSink& log, const std::filesystem::path& path, TextConversion conversion) {
    log.logLine("Abrindo arquivo : " + pathText(path));
    if (conversion != TextConversion::None) log.logLine(kConversionLogLine);
}

}  // namespace dispatch
