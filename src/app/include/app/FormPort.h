#pragma once
// The window as the sends see it: Form1's log, boxes, start buttons and captions
// behind dispatch::SchedulePort, texts crossing as Windows-1252 and converted to Qt's there. It is part of
// TForm1, so the window's controls stay its own.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/TForm1.h"
#include "dispatch/SchedulePort.h"

class QWidget;

namespace app {

class TForm1::FormPort : public dispatch::SchedulePort {
public:
    // startButton: the control that starts the send this port serves, if it serves one.
    explicit FormPort(TForm1& form, QWidget* startButton = nullptr) : form_(form), startButton_(startButton) {}

    // dispatch::SendPort
    void logLine(common::Cp1252View message) override;
    void showMessage(common::Cp1252View text) override;
    void showError(common::Cp1252View text) override;
    bool askConfirmation(common::Cp1252View text) override;
    dispatch::Answer askYesNoCancel(common::Cp1252View text) override;
    std::optional<std::filesystem::path> chooseFile() override;
    bool askSimNao(common::Cp1252View text) override;
    void setSendAvailable(bool available) override;
    void letEventsRun() override;
    void readAway(const std::function<void()>& work) override;
    bool stopRequested() const override;

    // dispatch::SchedulePort
    void showChosenFile(common::Cp1252View caption) override;
    void showScheduleCount(common::Cp1252View caption) override;
    void commitScheduleEdit() override;
    void pauseScheduleView() override;
    void resumeScheduleView() override;

    // The scheduled mode's file and its count, which the sends are handed and the
    // captions show; for tests, which have no send of their own to look through.
    dispatch::ChosenFile& chosenFile() { return form_.programado_; }

private:
    TForm1& form_;          // not owned; outlives every send
    QWidget* startButton_;  // one of form_'s, or none
};

using FormPort = TForm1::FormPort;

}  // namespace app
