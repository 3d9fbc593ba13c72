#pragma once
// The three commands of remessa-cli; each returns the process's exit code.
#include <ostream>

#include "cli/CommandLine.h"

namespace cli {

// Exit codes of the sends.
inline constexpr int kAllStored = 0;
inline constexpr int kSomeNotStored = 1;  // or not known to be stored
inline constexpr int kNothingSent = 2;

// Sends an earlier run left without their report get it now; each is told on `err`.
void reportInterruptedSends(std::ostream& err);

int runConferir(const Options& options, std::ostream& out, std::ostream& err);
int runEnviar(const Options& options, std::ostream& out, std::ostream& err);
int runProgramar(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace cli
