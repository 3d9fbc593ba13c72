#pragma once
// The narrow face of the main window that the sends see; tests replace it with a scripted fake.
#include <filesystem>
#include <optional>
#include <string>

#include "gateway/LogSink.h"

namespace dispatch {

enum class Control { Button1, Button2, Button4, Button5, CheckBox1, Grid };

enum class Answer { Yes, No, Cancel };

class WindowPort : public gateway::LogSink {
public:
    // A plain message box (application title, no icon, OK); texts in Windows-1252.
    virtual void showMessage(const std::string& text) = 0;
    // The Yes/No confirmation box; true only for an explicit Yes.
    virtual bool askConfirmation(const std::string& text) = 0;
    // The Sim/Não/Cancelar question; Cancel also for Escape and the close button.
    virtual Answer askYesNoCancel(const std::string& text) = 0;
    // A Sim/Não question with Não the default and Escape's answer; true only for an explicit Sim.
    virtual bool askSimNao(const std::string& text) = 0;
    // The file-open dialog; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> chooseFile() = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    // A stop was asked for from outside (a signal): nothing more may go out.
    virtual bool stopRequested() const { return false; }
};

}  // namespace dispatch
