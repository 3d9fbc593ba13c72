#pragma once
#include <cstddef>

#include "common/Ordinal.h"

namespace dispatch {

// A recipient's row in a send's delivery report and its journal: 0 for the first
// recipient the send read, in the order it read them.
using ReportRow = common::Ordinal<struct ReportRowKind, std::size_t>;

}  // namespace dispatch
