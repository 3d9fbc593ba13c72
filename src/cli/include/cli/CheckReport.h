#pragma once
// The pre-send check as remessa-cli prints it: text for people, JSON for scripts.
#include <cstddef>
#include <string>

#include "batch/FileError.h"
#include "dispatch/BatchCheck.h"

namespace cli {

// Findings listed in the text before the rest is only counted.
inline constexpr std::size_t kFindingsShown = 100;

// UTF-8 text; the file's own texts with control bytes written as \xNN, so that
// nothing in a file can drive the terminal.
std::string checkText(const dispatch::BatchCheck& check);
// The shape of conferir --json; raised when a key changes meaning or goes away.
inline constexpr int kCheckJsonVersion = 1;

// One JSON object and a line end.
std::string checkJson(const dispatch::BatchCheck& check);
// The object for a file that could not be read at all: "resultado" is "erro".
std::string checkErrorJson(const std::string& file, const batch::FileError& error);
// The same for another step: "lista_de_bloqueio" when the opt-out list may not be read.
std::string checkErrorJson(const std::string& file, const std::string& step, const std::string& textUtf8);
// One finding in words, UTF-8.
std::string findingText(const dispatch::BatchCheck& check, const dispatch::Finding& finding);

// 0 OK, 1 warnings, 2 blocking.
int checkExitCode(const dispatch::BatchCheck& check);

}  // namespace cli
