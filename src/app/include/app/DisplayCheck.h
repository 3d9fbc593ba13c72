#pragma once
// While the application object starts: Qt ends the process with a page of advice when
// no display can be opened; this says what is missing in one line and exits with 1.
#include <QtGlobal>

namespace app {

class DisplayCheck {
public:
    // The tool's name for the message, e.g. "remessa".
    explicit DisplayCheck(const char* program);
    // Once the application object exists; what Qt said meanwhile is passed on.
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

private:
    QtMessageHandler previous_;
};

// The one line for a display that could not be opened, from the environment's names.
const char* missingDisplayText();

}  // namespace app
