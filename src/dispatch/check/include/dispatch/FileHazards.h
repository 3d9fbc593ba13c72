#pragma once
// What in a batch file changes who gets what: a lone CR joins two recipient lines,
// a Ctrl-Z before the last line ends the reading early, a NUL byte cuts a message
// short at the driver. The sends ask before they go ahead with such a file.
#include <filesystem>
#include <optional>
#include <string>

#include "dispatch/BatchCheck.h"
#include "dispatch/SendPort.h"

namespace dispatch {

bool changesMessages(const Finding& finding);

// The finding worded as the pre-send check words it (Windows-1252); only for the
// kinds changesMessages accepts.
std::string hazardText(const Finding& finding);

// "O arquivo tem N problema(s) que mudam as mensagens (<the first one>). Enviar mesmo assim ?",
// or nullopt for a file with none (or one that cannot be read: the send's own opening says why).
std::optional<common::Cp1252Text> fileHazardQuestion(const std::filesystem::path& path);

// True when the send may go on: no such problem, or the Sim of the question.
bool acceptFileHazards(SendPort& window, const std::filesystem::path& path);

}  // namespace dispatch
