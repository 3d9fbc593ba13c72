#pragma once
// The window as the sends see it: Form1's controls, boxes and scheduled-mode
// state behind dispatch::SchedulePort, texts crossing as Windows-1252.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dispatch/SchedulePort.h"

namespace app {

class TForm1;

class FormPort : public dispatch::SchedulePort {
public:
    explicit FormPort(TForm1& form) : form_(form) {}

    // dispatch::WindowPort
    void logLine(const std::string& message) override;
    void showMessage(const std::string& text) override;
    bool askConfirmation(const std::string& text) override;
    dispatch::Answer askYesNoCancel(const std::string& text) override;
    std::optional<std::filesystem::path> chooseFile() override;
    bool askSimNao(const std::string& text) override;
    void setEnabled(dispatch::Control control, bool enabled) override;
    bool stopRequested() const override;

    // dispatch::SchedulePort
    std::string button2Caption() const override;
    void setButton2Caption(const std::string& caption) override;
    void setGroupBoxCaption(const std::string& caption) override;
    void processEvents() override;
    std::int32_t qtdDestinos() const override;
    void setQtdDestinos(std::int32_t count) override;
    std::filesystem::path arqProgramado() const override;
    void setArqProgramado(const std::filesystem::path& path) override;
    std::optional<dispatch::FileFingerprint> arqFingerprint() const override;
    void setArqFingerprint(const std::optional<dispatch::FileFingerprint>& fingerprint) override;
    dispatch::TextConversion arqProgramadoConversion() const override;
    void setArqProgramadoConversion(dispatch::TextConversion conversion) override;
    void commitGridEdit() override;
    void suspendGridUpdates() override;
    void resumeGridUpdates() override;

private:
    TForm1& form_;  // not owned; outlives every send
};

}  // namespace app
