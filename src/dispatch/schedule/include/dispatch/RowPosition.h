#pragma once
#include <cstdint>

#include "common/Ordinal.h"

namespace dispatch {

// The place of a message within its schedule row: 1 for the row's first, up to its `qtd`.
using RowPosition = common::Ordinal<struct RowPositionKind, std::int32_t>;

}  // namespace dispatch
