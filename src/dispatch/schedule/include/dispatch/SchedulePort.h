#pragma once
// What the scheduled mode needs beyond a send's port: where to show the chosen file
// and the schedule's count, and the schedule being edited.
#include <string>

#include "dispatch/SendPort.h"

namespace dispatch {

class SchedulePort : public SendPort {
public:
    // Texts in Windows-1252: "Arquivo : <file>" and "Programação de envio : ...".
    virtual void showChosenFile(const std::string& caption) = 0;
    virtual void showScheduleCount(const std::string& caption) = 0;

    // A schedule value still being typed counts as typed; its display pauses and resumes.
    virtual void commitScheduleEdit() {}
    virtual void pauseScheduleView() {}
    virtual void resumeScheduleView() {}
};

// Keeps the schedule's view from redrawing for the length of a walk, whichever way the walk ends.
class ScheduleViewPaused {
public:
    explicit ScheduleViewPaused(SchedulePort& port) : port_(port) { port_.pauseScheduleView(); }
    ~ScheduleViewPaused() { port_.resumeScheduleView(); }
    ScheduleViewPaused(const ScheduleViewPaused&) = delete;
    ScheduleViewPaused& operator=(const ScheduleViewPaused&) = delete;

private:
    SchedulePort& port_;
};

}  // namespace dispatch
