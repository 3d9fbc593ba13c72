#pragma once
// remessa-cli's opt-out list commands: bloquear, desbloquear and bloqueados.
#include <ostream>

#include "cli/CommandLine.h"

namespace cli {

bool isOptOutCommand(Command command);

int runOptOutCommand(const Options& options, std::ostream& out, std::ostream& err);

// bloqueados, and bloqueados TELEFONE: 0 listed (or the whole list shown), 1 not listed, 2 unreadable.
int runBloqueados(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace cli
