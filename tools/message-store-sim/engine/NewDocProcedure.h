#pragma once
// cliente_NewDoc's parameters: matching the arguments given and converting them by kind.
#include <string>
#include <vector>

#include "Ast.h"
#include "sim/Store.h"

namespace sim {

inline constexpr const char* kNewDocName = "cliente_NewDoc";

// The call's twelve values, or a statement-level SqlError as SQL Server raises it
// (8144, 201, 8145, 119, 8114, 241, 242, 515, 2628). Session, batch and sequence are left to the caller.
// A text longer than its width in widths fails with 2628.
NewDocCall newDocCall(const std::vector<Argument>& arguments, const std::string& database,
                      const std::vector<std::pair<std::string, std::size_t>>& widths = {});

}  // namespace sim
