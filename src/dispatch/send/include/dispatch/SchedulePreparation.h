#pragma once
// "Arquivo : Selecionar" and "Atualiza QTD": the file of the scheduled mode, its
// count, and the remainder still without a schedule row.
#include <cstdint>
#include <filesystem>
#include <string>

#include "dispatch/ChosenFile.h"
#include "dispatch/SchedulePort.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/TextEncoding.h"

namespace dispatch {

// "Programação de envio : N destino(s) - RESTO : R", in Windows-1252.
common::Cp1252Text scheduleReport(std::int64_t count, std::int64_t remainder);

class SchedulePreparation {
public:
    SchedulePreparation(SchedulePort& window, ScheduleTable& tmp, ChosenFile& chosen);

    // Chooses and counts the file and starts an empty schedule. Cancel changes
    // nothing; a file that cannot be read escapes as batch::FileError and leaves the
    // earlier choice, its caption, count and schedule as they were.
    void chooseFile();
    // The remainder still without a schedule row; a closed `tmp` escapes as TableError.
    void showRemainder();

private:
    void countFile(const std::filesystem::path& path, TextConversion conversion);

    SchedulePort& window_;
    ScheduleTable& tmp_;
    ChosenFile& chosen_;
};

}  // namespace dispatch
