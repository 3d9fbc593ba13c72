#pragma once
// What the scheduled mode needs beyond a send's port: where to show the chosen file
// and the schedule's count, and the schedule being edited.
#include "dispatch/SendPort.h"

namespace dispatch {

class SchedulePort : public SendPort {
public:
    // "Arquivo : <file>" and "Programação de envio : ...".
    virtual void showChosenFile(common::Cp1252View caption) = 0;
    virtual void showScheduleCount(common::Cp1252View caption) = 0;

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
