/*
 * Puts a send's port on a terminal by keeping the state of the window's controls in plain members.
 * The captions, the recipient count, the programmed file, its fingerprint and its conversion are
 * written through setters, and those with a getter are read back as last set. Calls that only
 * concern a grid or an event loop are empty. The answers given on the command line come in through
 * the constructor, while the clock and the progress counter are handed over afterwards by calls of
 * their own.
 */
#pragma once
// The window's part in a send, played on a terminal: the log on standard output
// (or a file), boxes and questions on standard error and the terminal, the chosen
// file given on the command line, the schedule from --linha.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/SendProgress.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/SchedulePort.h"

namespace cli {

class TerminalWindow : public dispatch::SchedulePort {
public:
    using Clock = std::function<std::time_t()>;

    // Both streams are kept as references, so they must outlive this object. The file is taken by
    // value and becomes the object's own.
    TerminalWindow(std::filesystem::path file, std::ostream& log, std::ostream& messages, Utf8Choice utf8,
                   bool askBeforeSending, bool sendAnyway = false);
    ~TerminalWindow() override;
    // A copy would write to the same two streams and hold a bar state of its own, so copying is
    // ruled out.
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    // Replaces the whole function. It must hold a callable, since calling an empty std::function
    // throws std::bad_function_call.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Draws a bar on standard error from the log lines, when it is a terminal.
    void showProgress(std::unique_ptr<ProgressCounter> counter);
    void endProgress();

    // Returns a reference into this object: copy the texts if they are needed after it is gone.
    const std::vector<std::string>& boxes() const { return boxes_; }  // Windows-1252

    // dispatch::WindowPort
    void logLine(const std::string& message) override;
    void showMessage(const std::string& text) override;
    bool askConfirmation(const std::string& text) override;
    dispatch::Answer askYesNoCancel(const std::string& text) override;
    // The command line does not ask: --enviar-mesmo-assim answers.
    bool askSimNao(const std::string& text) override;
    std::optional<std::filesystem::path> chooseFile() override;
    void setEnabled(dispatch::Control control, bool enabled) override;
    bool stopRequested() const override;

    // dispatch::SchedulePort
    std::string button2Caption() const override { return button2Caption_; }
    void setButton2Caption(const std::string& caption) override { button2Caption_ = caption; }
    void setGroupBoxCaption(const std::string& caption) override { groupBoxCaption_ = caption; }
    // Has no event queue to pump, so a send may call it as often as it likes at no cost.
    void processEvents() override {}
    std::int32_t qtdDestinos() const override { return qtdDestinos_; }
    void setQtdDestinos(std::int32_t count) override { qtdDestinos_ = count; }
    std::filesystem::path arqProgramado() const override { return arqProgramado_; }
    void setArqProgramado(const std::filesystem::path& path) override { arqProgramado_ = path; }
    std::optional<dispatch::FileFingerprint> arqFingerprint() const override { return fingerprint_; }
    // Passing nullopt clears a stored fingerprint.
    void setArqFingerprint(const std::optional<dispatch::FileFingerprint>& fingerprint) override {
        fingerprint_ = fingerprint;
    }
    dispatch::TextConversion arqProgramadoConversion() const override { return conversion_; }
    void setArqProgramadoConversion(dispatch::TextConversion conversion) override { conversion_ = conversion; }
    // No cell editor can hold unsaved typing here, so there is nothing to commit.
    void commitGridEdit() override {}
    void suspendGridUpdates() override {}
    void resumeGridUpdates() override {}

private:
    void drawProgress(bool force);
    void clearProgress();

    std::filesystem::path file_;
    std::ostream& log_;
    std::ostream& messages_;
    Utf8Choice utf8_;
    bool askBeforeSending_;
    bool sendAnyway_;
    Clock clock_;

    std::vector<std::string> boxes_;

    // Null until a counter is handed over; owned from then on.
    std::unique_ptr<ProgressCounter> progress_;
    bool barShown_ = false;
    bool logOnTerminal_ = false;
    // The steady clock keeps elapsed times right when the system's time of day is changed.
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point drawn_{};

    // What button2Caption() returns until a caption is set.
    std::string button2Caption_ = "Arquivo : Selecionar";
    std::string groupBoxCaption_;
    std::int32_t qtdDestinos_ = 0;
    std::filesystem::path arqProgramado_;
    dispatch::TextConversion conversion_ = dispatch::TextConversion::None;
    std::optional<dispatch::FileFingerprint> fingerprint_;
};

}  // namespace cli
