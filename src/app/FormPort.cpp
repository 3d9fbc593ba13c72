#include "app/FormPort.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>

#include "app/ServingEvents.h"
#include "app/TForm1.h"
#include "schedule/ScheduleGrid.h"
#include "text/Cp1252Text.h"

namespace app {

void FormPort::logLine(common::Cp1252View message) {
    QString line = form_.logLineStart(static_cast<qsizetype>(message.size()));
    appendCp1252(line, message.bytes());
    form_.appendLogLine(std::move(line));
}

void FormPort::showMessage(common::Cp1252View text) {
    form_.messageBox(fromCp1252(text.bytes()));
}

void FormPort::showError(common::Cp1252View text) {
    form_.noticeBox(fromCp1252(text.bytes()));
}

bool FormPort::askConfirmation(common::Cp1252View text) {
    return form_.confirmationBox(fromCp1252(text.bytes()));
}

dispatch::Answer FormPort::askYesNoCancel(common::Cp1252View text) {
    return form_.questionBox(fromCp1252(text.bytes()));
}

bool FormPort::askSimNao(common::Cp1252View text) {
    return form_.simNaoBox(fromCp1252(text.bytes()));
}

void FormPort::readAway(const std::function<void()>& work) {
    runServingEvents(work);
}

bool FormPort::stopRequested() const {
    return form_.stopRequested();
}

std::optional<std::filesystem::path> FormPort::chooseFile() {
    return form_.openDialog();
}

void FormPort::setSendAvailable(bool available) {
    // Without a start button the request has no effect.
    if (startButton_) startButton_->setEnabled(available);
}

void FormPort::showChosenFile(common::Cp1252View caption) {
    form_.showChosenFile(fromCp1252(caption.bytes()));
}

void FormPort::showScheduleCount(common::Cp1252View caption) {
    form_.GroupBox1->setTitle(fromCp1252(caption.bytes()));
}

void FormPort::letEventsRun() {
    // Handlers for clicks, timers or a window close can run inside this call, so the caller's
    // state may have changed when it returns.
    QCoreApplication::processEvents();
}

void FormPort::commitScheduleEdit() {
    // A send must not take the day a refused date replaced: that cell goes empty and the
    // send refuses its row. "Atualiza QTD" only adds quantities and leaves the date open.
    using Refused = schedule::ScheduleGrid::RefusedDate;
    form_.dxDBGrid1->commitEdit(form_.sendRunning_ ? Refused::Empty : Refused::KeepOpen);
}

void FormPort::pauseScheduleView() {
    // Needs a matching resumeScheduleView on every path out, failures included.
    form_.dxDBGrid1->suspendUpdates();
}

void FormPort::resumeScheduleView() {
    form_.dxDBGrid1->resumeUpdates();
}

}  // namespace app
