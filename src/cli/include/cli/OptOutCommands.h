#pragma once
// remessa-cli's opt-out list commands: bloquear, desbloquear and bloqueados.
#include <ostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace cli {

bool isOptOutCommand(Command command);
// The phones after the command; UsageError on an option or a missing phone.
Options parseOptOutArguments(Options options, const std::vector<std::string>& args);

int runOptOutCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace cli
