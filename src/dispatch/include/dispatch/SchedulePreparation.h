#pragma once
// "Arquivo : Selecionar" and "Atualiza QTD": the file of the scheduled mode, its
// count, and the remainder still without a schedule row.
#include <cstdint>
#include <string>

#include "dispatch/SchedulePort.h"
#include "dispatch/ScheduleTable.h"

namespace dispatch {

// "Programação de envio : N destino(s) - RESTO : R", in Windows-1252.
std::string scheduleReport(std::int64_t count, std::int64_t remainder);

class SchedulePreparation {
public:
    SchedulePreparation(SchedulePort& window, ScheduleTable& tmp);

    // Chooses and counts the file and starts an empty schedule. Cancel changes
    // nothing; a file that cannot be read escapes as batch::FileError.
    void Button2Click();
    // The remainder on the group box; a closed `tmp` escapes as TableError.
    void Button4Click();

private:
    SchedulePort& window_;
    ScheduleTable& tmp_;
};

}  // namespace dispatch
