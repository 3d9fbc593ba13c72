/*
 * Logs the start of reading a file: its path, converted from UTF-8, and a second line when its
 * text is to be converted.
 */
#include "dispatch/ReadingLog.h"

#include "common/CodePage.h"
#include "common/PathText.h"
#include "dispatch/Utf8Question.h"

namespace dispatch {

std::string pathText(const std::filesystem::path& path) {
    return codepage::fromUtf8(common::pathText(path));
}

void logOpening(gateway::LogSink& log, const std::filesystem::path& path, TextConversion conversion) {
    log.logLine("Abrindo arquivo : " + pathText(path));
    if (conversion != TextConversion::None) log.logLine(kConversionLogLine);
}

}  // namespace dispatch
