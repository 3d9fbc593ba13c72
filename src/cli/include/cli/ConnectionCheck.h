#pragma once
// remessa-cli testar: the opening of a send and nothing else.
#include <ostream>

#include "cli/CommandLine.h"

namespace cli {

// Reads the settings, connects, identifies the API user and disconnects, with the
// sends' own log lines. 0 when the user is identified, 2 otherwise.
int runTestar(const Options& options, std::ostream& err);

}  // namespace cli
