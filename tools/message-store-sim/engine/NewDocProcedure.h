#pragma once
// cliente_NewDoc's parameters: matching the arguments given and converting them by kind.
#include <string>
#include <vector>

#include "Ast.h"
#include "sim/Store.h"

namespace sim {

inline constexpr const char* kNewDocName = "cliente_NewDoc";

using Widths = std::vector<std::pair<std::string, std::size_t>>;  // by parameter name without '@'

// What the call's conversions depend on: the session's date format and the procedure's and
// its table's declared widths.
struct NewDocShape {
    std::string dateFormat = "mdy";
    Widths parameterWidths;  // a longer text is cut to it without a word, as varchar(n) parameters cut
    Widths columnWidths;     // a longer text fails with 2628, as a too narrow column refuses it
};

// The call's twelve values, or a statement-level SqlError as SQL Server raises it
// (8144, 201, 8145, 119, 8114, 515, 2628). Session, batch and sequence are left to the caller.
NewDocCall newDocCall(std::vector<Argument> arguments, const std::string& database, const NewDocShape& shape = {});

}  // namespace sim
