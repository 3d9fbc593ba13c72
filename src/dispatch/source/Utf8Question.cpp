#include "dispatch/Utf8Question.h"

#include "batch/FileError.h"

namespace dispatch {

std::string unconvertibleLineText(batch::LineNumber line) {
    return "A linha " + std::to_string(line.value()) +
           " do arquivo tem um caractere que o Windows-1252 n\xE3o representa, confira !";
}

std::optional<TextConversion> askTextConversion(SendPort& window, const std::filesystem::path& path) {
    EncodingScan scan;
    try {
        window.readAway([&] { scan = scanEncoding(path); });
    } catch (const batch::FileError&) {
        return TextConversion::None;
    }
    if (scan.encoding != TextEncoding::Utf8) return TextConversion::None;
    switch (window.askYesNoCancel(kUtf8Question)) {
        case Answer::No: return TextConversion::None;
        case Answer::Cancel: return std::nullopt;
        case Answer::Yes: break;
    }
    if (scan.firstUnconvertibleLine != batch::LineNumber()) {
        window.showMessage(common::Cp1252View(unconvertibleLineText(scan.firstUnconvertibleLine)));
        return std::nullopt;
    }
    return TextConversion::Utf8ToWindows1252;
}

}  // namespace dispatch
