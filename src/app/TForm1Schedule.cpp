// Form1's scheduled mode: the handlers of Button2, Button4 and Button5.
#include <QPushButton>
#include "app/FormPort.h"

#include "app/TForm1.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduledSend.h"

namespace app {

// Button2, Button4 and Button5 ignore a click served inside a running send.
void TForm1::Button2Click() {
    if (sendRunning_) return;
    FormPort port(*this);
    dispatch::SchedulePreparation(port, tmp, programado_).chooseFile();
}

void TForm1::Button4Click() {
    if (sendRunning_) return;
    FormPort port(*this);
    dispatch::SchedulePreparation(port, tmp, programado_).showRemainder();
}

void TForm1::Button5Click() {
    runSend([this] {
        FormPort port(*this, Button5);
        dispatch::ScheduledSend send(db, port, tmp, dados, programado_, [this] { return apiCredentials(); });
        send.run();
    });
}

}  // namespace app
