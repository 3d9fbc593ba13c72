#pragma once
// What a send or a count logs while it reads a batch file: the opening, and the
// "Analisando linha" of each line or of every hundredth one; and a send's reading.
#include <cstdint>
#include <filesystem>
#include <string>

#include "dispatch/DeliveryReport.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/SendPort.h"
#include "dispatch/ShownPath.h"
#include "dispatch/TextEncoding.h"
#include "gateway/LogSink.h"

namespace dispatch {

// "Abrindo arquivo : <the file as the port names it>", then the conversion line when the
// file is converted.
void logOpening(SendPort& window, const std::filesystem::path& path, TextConversion conversion);

enum class LineLog {
    EveryLine,       // the instant send shows the whole file
    EveryHundredth,  // the scheduled mode only counts its file, so it shows a sample
};

// Reads every line of reader, logging the ones `which` asks for before handing each to visit.
template <typename Reader, typename Visit>
void readLogged(Reader& reader, gateway::LogSink& log, LineLog which, Visit&& visit) {
    constexpr int kLoggedEvery = 100;
    while (auto line = reader.next()) {
        if (which == LineLog::EveryLine || line->number.isMultipleOf(kLoggedEvery))
            log.logLine("Analisando linha : (" + common::Cp1252Text::number(line->number.value()) + ") " +
                        common::Cp1252View(line->text));
        visit(*line);
    }
}

// A send's reading: the label and the template set the report's header, and each
// recipient line is composed and handed to visit with its message.
template <typename Visit>
void readRecipients(RecipientFile& file, gateway::LogSink& log, LineLog which, DeliveryReport& report, Visit&& visit) {
    readLogged(file, log, which, [&](const NumberedLine& line) {
        if (!line.isRecipient()) {
            report.setHeader(file.layoutLabel(), file.messageTemplate());
            return;
        }
        visit(line, file.compose(line));
    });
}

}  // namespace dispatch
