#include "dispatch/SchedulePreparation.h"

#include "batch/BatchFileReader.h"
#include "batch/LineNumber.h"
#include "batch/RecordCount.h"
#include "dispatch/FileHazards.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/SendTexts.h"
#include "dispatch/Utf8Question.h"

namespace dispatch {

common::Cp1252Text scheduleReport(std::int64_t count, std::int64_t remainder) {
    return "Programa\xE7\xE3o de envio : " + common::Cp1252Text::number(count) +
           " destino(s) - RESTO : " + common::Cp1252Text::number(remainder);
}

SchedulePreparation::SchedulePreparation(SchedulePort& window, ScheduleTable& tmp, ChosenFile& chosen)
    : window_(window), tmp_(tmp), chosen_(chosen) {}

void SchedulePreparation::chooseFile() {
    const auto path = window_.chooseFile();
    if (!path) return;
    // Asked before anything changes, so Cancel leaves the earlier choice as it was.
    const auto conversion = askTextConversion(window_, *path);
    if (!conversion) return;
    if (!acceptFileHazards(window_, *path)) return;
    // A file that cannot be read leaves the mode as the operator had it: the caption,
    // the count and the schedule of the earlier choice, or none.
    const ChosenFile before = chosen_;
    try {
        countFile(*path, *conversion);
    } catch (...) {
        chosen_ = before;
        window_.showChosenFile(before.chosen() ? "Arquivo : " + pathText(before.arq_programado)
                                               : common::Cp1252Text(kNoFileCaption));
        throw;
    }
}

void SchedulePreparation::countFile(const std::filesystem::path& path, TextConversion conversion) {
    chosen_.qtd_destinos = 0;
    chosen_.fingerprint = std::nullopt;
    chosen_.arq_programado = path;
    chosen_.conversion = conversion;
    window_.showChosenFile("Arquivo : " + pathText(path));
    logOpening(window_, path, conversion);

    batch::LineNumber last;
    {
        batch::BatchFileReader reader(path);
        readLogged(reader, window_, LineLog::EveryHundredth,
                   [&](const batch::NonBlankLine& line) { last = line.number; });
    }
    const int count = batch::numberOfRecords(last);
    // The send refuses any other file, also one with the same count.
    window_.readAway([&] { chosen_.fingerprint = fingerprintFile(path); });
    window_.showScheduleCount(scheduleReport(count, count));
    window_.letEventsRun();
    chosen_.qtd_destinos = count;
    tmp_.close();
    tmp_.open();
}

void SchedulePreparation::showRemainder() {
    window_.commitScheduleEdit();
    std::int64_t sum = 0;  // wide enough that many large rows cannot wrap around
    {
        ScheduleViewPaused quiet(window_);
        for (const ScheduleRow& row : tmp_.fromFirst()) sum += row.qtdValue();
    }
    const std::int64_t count = chosen_.qtd_destinos;
    window_.showScheduleCount(scheduleReport(count, count - sum));
    window_.letEventsRun();
}

}  // namespace dispatch
