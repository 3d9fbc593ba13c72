#pragma once
#include <string_view>

#include "SqlError.h"
#include "Token.h"

namespace sim {

// Cuts a batch into tokens; comments and white space (CR included) vanish. An unclosed
// quote, bracket or comment throws SqlError with SQL Server's messages. The list ends with End.
// quotedIdentifier: whether "x" is an identifier (ON) or a string literal (OFF).
Tokens tokenize(std::string_view sql, bool quotedIdentifier = true);

}  // namespace sim
