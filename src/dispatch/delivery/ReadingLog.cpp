/*
 * Logs the opening of a batch file, with a second line only when its text has to be converted.
 */
#include "dispatch/ReadingLog.h"

#include "common/CodePage.h"
#include "common/PathText.h"
#include "dispatch/Utf8Question.h"

namespace dispatch {

void logOpening(SendPort& window, const std::filesystem::path& path, TextConversion conversion) {
    window.logLine("Abrindo arquivo : " + window.fileShownAs(path));
    if (conversion != TextConversion::None) window.logLine(kConversionLogLine);
}

}  // namespace dispatch
