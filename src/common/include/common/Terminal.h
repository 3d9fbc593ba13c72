#pragma once
// The user's terminal: the controlling terminal on POSIX, the console on Windows.
// Questions go there, not to standard input, which may be the batch of a script.
#include <optional>
#include <string>
#include <string_view>

namespace common {

enum class HiddenRead { Read, NoTerminal, EchoStays };

// Asks, then reads one line with the echo off; the echo comes back however the read
// ends (Ctrl-C and the like included). The line end is not kept; text is UTF-8.
// `line` should have room reserved, so growing it leaves no copy of the start behind.
HiddenRead readHiddenLine(std::string_view prompt, std::string& line);

// Asks, and reads one answer (UTF-8); nothing when there is no terminal.
std::optional<std::string> askTerminal(std::string_view question);

bool standardInputIsTerminal() noexcept;
bool standardOutputIsTerminal() noexcept;
bool standardErrorIsTerminal() noexcept;

// Where it is not so already (Windows): the console in UTF-8, and the standard streams as
// bytes, so a line ends in LF as on Linux, a text's own CR LF stays as it is, and a batch
// read from standard input keeps its CR LF and Ctrl-Z bytes for the reader to judge.
void setUpConsole() noexcept;

// For a window program about to print (its --help, --version): Windows starts one without
// a console, so its standard output and error, where not redirected, go to the console it
// was started from, in UTF-8 while it runs. Nothing where they reach the terminal already.
void attachToStartingConsole() noexcept;

}  // namespace common
