#pragma once
#include "Ast.h"
#include "SqlError.h"
#include "Token.h"

namespace sim {

// Parses a whole batch before any of it runs; a syntax error throws SqlError (ErrorScope::Compile).
Statements parseBatch(const Tokens& tokens);

// Keywords that SQL Server reserves: they cannot be aliases or bare arguments, and a
// syntax error next to one is reported as error 156.
bool isReservedWord(const std::string& word);

}  // namespace sim
