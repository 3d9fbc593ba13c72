#pragma once
// A send's port on a terminal: the log on standard output (or a file), boxes and
// questions on standard error and the terminal, the file given on the command line,
// and a progress bar from the send's progress.
// Log lines are written in groups, not one write per line: a group goes out once
// its first line is a tenth of a second old, and whatever is pending goes out
// before every box and question, at the end, and (through flushLog) before every
// round trip to the store, which may block for as long as the link takes.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/SendProgress.h"
#include "dispatch/SchedulePort.h"

namespace cli {

class TerminalPort : public dispatch::SchedulePort {
public:
    using Clock = std::function<std::time_t()>;

    TerminalPort(std::filesystem::path file, std::ostream& log, std::ostream& messages, Utf8Choice utf8,
                 bool askBeforeSending, bool sendAnyway = false);
    ~TerminalPort() override;
    TerminalPort(const TerminalPort&) = delete;
    TerminalPort& operator=(const TerminalPort&) = delete;

    // Writes the log lines not written yet.
    void flushLog();

    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Draws a bar of `total` recipients on standard error, when it is a terminal.
    void showProgress(std::int64_t total);
    void endProgress();

    const std::vector<common::Cp1252Text>& boxes() const { return boxes_; }

    // dispatch::SendPort
    void logLine(common::Cp1252View message) override;
    // Logged, and told on the messages' stream whatever -q says.
    void logFailure(common::Cp1252View message) override;
    void showMessage(common::Cp1252View text) override;
    bool askConfirmation(common::Cp1252View text) override;
    dispatch::Answer askYesNoCancel(common::Cp1252View text) override;
    // The command line does not ask: --enviar-mesmo-assim answers.
    bool askSimNao(common::Cp1252View text) override;
    // A file sent before goes again only with --enviar-de-novo; else the question is told and refused.
    bool askSendAgain(common::Cp1252View text) override;
    void allowSendingAgain(bool allowed) { sendAgain_ = allowed; }
    std::optional<std::filesystem::path> chooseFile() override;
    // A copy of standard input or of a pipe goes by what it was read from, not by its
    // private path, which is gone once the command ends.
    void setFileShownAs(common::Utf8Text shown) { fileShownAs_ = std::move(shown); }
    common::Cp1252Text fileShownAs(const std::filesystem::path& path) override;
    void setSendAvailable(bool) override {}
    void progressed(std::int64_t recipients) override;
    bool stopRequested() const override;

    // dispatch::SchedulePort: the file and the count show in the log already.
    void showChosenFile(common::Cp1252View) override {}
    void showScheduleCount(common::Cp1252View) override {}

private:
    // A question the command line answers from an option: without it, the text and the hint
    // go to standard error and the answer is no.
    bool answeredBy(bool optionGiven, common::Cp1252View text, const char* hint);
    void drawProgress(bool force);
    void clearProgress();
    const std::string& stampFor(std::time_t when);

    std::filesystem::path file_;
    common::Utf8Text fileShownAs_;  // empty: the path
    std::ostream& log_;
    std::ostream& messages_;
    Utf8Choice utf8_;
    bool askBeforeSending_;
    bool sendAnyway_;
    bool sendAgain_ = false;
    Clock clock_;

    std::vector<common::Cp1252Text> boxes_;

    std::string pendingLog_;  // UTF-8, whole lines
    std::chrono::steady_clock::time_point pendingSince_{};
    std::time_t stampedAt_ = -1;
    std::string stamp_;

    bool progressShown_ = false;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    bool barShown_ = false;
    std::size_t barWidth_ = 0;
    bool logOnTerminal_ = false;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace cli
