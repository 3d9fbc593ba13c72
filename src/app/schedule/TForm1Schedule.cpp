// Form1's scheduled mode: the handlers of Button2, Button4 and Button5.
#include "app/FormPort.h"
#include "app/TForm1.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduledSend.h"

namespace app {

// Button2, Button4 and Button5 ignore a click served inside a running send.
void TForm1::Button2Click()
{
    if (sendRunning_)
        return;
    FormPort port(*this);
    dispatch::SchedulePreparation(port, tmp).Button2Click();
}

void TForm1::Button4Click()
{
    if (sendRunning_)
        return;
    FormPort port(*this);
    dispatch::SchedulePreparation(port, tmp).Button4Click();
}

void TForm1::Button5Click()
{
    runSend([this] {
        FormPort port(*this);
        dispatch::ScheduledSend send(db, port, tmp, dados, [this] { return apiCredentials(); });
        send.Button5Click();
    });
}

}  // namespace app
