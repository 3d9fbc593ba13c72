#include "dispatch/SchedulePreparation.h"

#include "batch/BatchFileReader.h"
#include "batch/RecordCount.h"
#include "dispatch/FileHazards.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/Utf8Question.h"

namespace dispatch {

std::string scheduleReport(std::int64_t count, std::int64_t remainder) {
    return "Programa\xE7\xE3o de envio : " + std::to_string(count) + " destino(s) - RESTO : " +
           std::to_string(remainder);
}

SchedulePreparation::SchedulePreparation(SchedulePort& window, ScheduleTable& tmp) : window_(window), tmp_(tmp) {}

void SchedulePreparation::Button2Click() {
    const auto path = window_.chooseFile();
    if (!path) return;
    // Asked before anything changes, so Cancel leaves the earlier choice as it was.
    const auto conversion = askTextConversion(window_, *path);
    if (!conversion) return;
    if (!acceptFileHazards(window_, *path)) return;
    window_.setQtdDestinos(0);
    window_.setArqFingerprint(std::nullopt);
    window_.setArqProgramado(*path);
    window_.setArqProgramadoConversion(*conversion);
    window_.setButton2Caption("Arquivo : " + pathText(*path));
    logOpening(window_, *path, *conversion);

    int lines = 0;
    {
        batch::BatchFileReader reader(*path);
        readLogged(reader, window_, LineLog::EveryHundredth,
                   [&](const batch::NonBlankLine& line) { lines = line.number; });
    }
    const int count = batch::numberOfRecords(lines);
    // The send refuses any other file, also one with the same count.
    window_.setArqFingerprint(fingerprintFile(*path));
    window_.setGroupBoxCaption(scheduleReport(count, count));
    window_.processEvents();
    window_.setQtdDestinos(count);
    tmp_.close();
    tmp_.open();
}

void SchedulePreparation::Button4Click() {
    window_.commitGridEdit();
    std::int64_t sum = 0;  // wide enough that many large rows cannot wrap around
    {
        GridUpdatesSuspended quiet(window_);
        for (const ScheduleRow& row : tmp_.fromFirst()) sum += row.qtdValue();
    }
    const std::int64_t count = window_.qtdDestinos();
    window_.setGroupBoxCaption(scheduleReport(count, count - sum));
    window_.processEvents();
}

}  // namespace dispatch
