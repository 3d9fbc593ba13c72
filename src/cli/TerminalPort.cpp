#include "cli/TerminalPort.h"

#include <cctype>
#include <cstdio>
#include <iostream>

#include "cli/LogTimestamp.h"
#include "cli/TerminalCharset.h"
#include "common/CodePage.h"
#include "common/Interruption.h"
#include "common/Terminal.h"
#include "common/Trim.h"

namespace cli {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// How late a log line may reach the terminal or the file while the send runs.
constexpr auto kLogLatency = std::chrono::milliseconds(100);
// A group written at once however young its lines: bounds the memory held.
constexpr std::size_t kLogGroupBytes = 64 * 1024;

// One answer typed on the controlling terminal; nullopt when there is none.
std::optional<std::string> askTerminal(const std::string& question) {
    return common::askTerminal(forTerminal(question));
}

// Blanks as the tool trims them everywhere; 0 for a blank answer.
char firstLetter(const std::string& answer) {
    const std::string_view text = common::trimmed(answer);
    return text.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
}

}  // namespace

TerminalPort::TerminalPort(std::filesystem::path file, std::ostream& log, std::ostream& messages, Utf8Choice utf8,
                           bool askBeforeSending, bool sendAnyway)
    : file_(std::move(file)),
      log_(log),
      messages_(messages),
      utf8_(utf8),
      askBeforeSending_(askBeforeSending),
      sendAnyway_(sendAnyway),
      clock_([] { return std::time(nullptr); }) {}

// However the send ended, the log is out and the bar's line finished before the program goes on.
TerminalPort::~TerminalPort() {
    endProgress();
}

void TerminalPort::flushLog() {
    if (pendingLog_.empty()) return;
    // The bar shares the terminal with the log: off while the lines go out, back after.
    if (logOnTerminal_) clearProgress();
    log_.write(pendingLog_.data(), static_cast<std::streamsize>(pendingLog_.size()));
    log_.flush();
    pendingLog_.clear();
    if (progressShown_ && logOnTerminal_) drawProgress(false);
}

// A send logs thousands of lines within one second; the local time is read once for them.
const std::string& TerminalPort::stampFor(std::time_t when) {
    if (when != stampedAt_) {
        stamp_ = logTimestamp(when);
        stampedAt_ = when;
    }
    return stamp_;
}

void TerminalPort::showProgress(std::int64_t total) {
    if (!common::standardErrorIsTerminal()) return;
    progressShown_ = true;
    total_ = total;
    logOnTerminal_ = &log_ == &std::cout && common::standardOutputIsTerminal();
    started_ = std::chrono::steady_clock::now();
}

void TerminalPort::endProgress() {
    flushLog();
    if (!progressShown_) return;
    drawProgress(true);
    if (barShown_) std::cerr << "\n" << std::flush;
    progressShown_ = false;
    barShown_ = false;
}

// Spaces over the bar, not an escape code: a terminal without them (TERM=dumb) shows no garbage.
void TerminalPort::clearProgress() {
    if (barShown_) std::cerr << '\r' << std::string(barWidth_, ' ') << '\r' << std::flush;
    barShown_ = false;
}

void TerminalPort::drawProgress(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && barShown_ && now - drawn_ < kRedrawEvery) return;
    drawn_ = now;
    // Every bar of a send has one width, so each covers the one before.
    const std::string bar = progressBar(done_, total_, now - started_);
    barWidth_ = bar.size();
    std::cerr << '\r' << bar << std::flush;
    barShown_ = true;
}

void TerminalPort::logLine(common::Cp1252View message) {
    const auto now = std::chrono::steady_clock::now();
    if (pendingLog_.empty()) pendingSince_ = now;
    pendingLog_ += stampFor(clock_());
    pendingLog_ += "> ";
    pendingLog_ += codepage::toUtf8(message).bytes();
    pendingLog_ += '\n';
    if (now - pendingSince_ >= kLogLatency || pendingLog_.size() >= kLogGroupBytes) flushLog();
}

void TerminalPort::logFailure(common::Cp1252View message) {
    logLine(message);
    flushLog();
    clearProgress();
    messages_ << "remessa-cli: " << codepage::toUtf8(message).bytes() << "\n" << std::flush;
}

void TerminalPort::showMessage(common::Cp1252View text) {
    boxes_.emplace_back(text);
    // A box ends the send: its bar is finished first, so the box is the last word.
    endProgress();
    messages_ << codepage::toUtf8(text).bytes() << "\n" << std::flush;
}

bool TerminalPort::askConfirmation(common::Cp1252View text) {
    if (!askBeforeSending_) return true;
    flushLog();
    clearProgress();
    const auto answer = askTerminal(codepage::toUtf8(text).bytes() + " [s/N] ");
    if (!answer) {
        messages_ << "remessa-cli: --perguntar precisa de um terminal\n";
        return false;
    }
    // As the box: only an explicit yes sends.
    return firstLetter(*answer) == 's';
}

dispatch::Answer TerminalPort::askYesNoCancel(common::Cp1252View text) {
    switch (utf8_) {
        case Utf8Choice::Convert: return dispatch::Answer::Yes;
        case Utf8Choice::Keep: return dispatch::Answer::No;
        case Utf8Choice::Ask: break;
    }
    flushLog();
    clearProgress();
    const auto answer = askTerminal(codepage::toUtf8(text).bytes() + " [S]im / [n]\xC3\xA3o / [c]ancelar: ");
    if (!answer) {
        messages_ << "remessa-cli: " << codepage::toUtf8(text).bytes()
                  << "\nremessa-cli: fora de um terminal, escolha --converter ou --nao-converter\n";
        return dispatch::Answer::Cancel;
    }
    // As the box: Enter takes Sim; anything not understood cancels.
    switch (firstLetter(*answer)) {
        case 0:
        case 's': return dispatch::Answer::Yes;
        case 'n': return dispatch::Answer::No;
        default: return dispatch::Answer::Cancel;
    }
}

bool TerminalPort::answeredBy(bool optionGiven, common::Cp1252View text, const char* hint) {
    if (optionGiven) return true;
    flushLog();
    clearProgress();
    messages_ << "remessa-cli: " << codepage::toUtf8(text).bytes() << "\nremessa-cli: " << hint << "\n" << std::flush;
    return false;
}

bool TerminalPort::askSimNao(common::Cp1252View text) {
    return answeredBy(sendAnyway_, text, "use --enviar-mesmo-assim para enviar assim");
}

bool TerminalPort::askSendAgain(common::Cp1252View text) {
    return answeredBy(sendAgain_, text, "use --enviar-de-novo para enviar de novo");
}

common::Cp1252Text TerminalPort::fileShownAs(const std::filesystem::path& path) {
    if (fileShownAs_.empty() || path != file_) return SendPort::fileShownAs(path);
    return codepage::fromUtf8(fileShownAs_);
}

std::optional<std::filesystem::path> TerminalPort::chooseFile() {
    return file_;
}

void TerminalPort::progressed(std::int64_t recipients) {
    done_ = recipients;
    if (progressShown_) drawProgress(false);
}

bool TerminalPort::stopRequested() const {
    return common::stopRequested();
}

}  // namespace cli
