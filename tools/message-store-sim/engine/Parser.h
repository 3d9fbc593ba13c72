#pragma once
#include <string>
#include <vector>

#include "Ast.h"
#include "SqlError.h"
#include "Token.h"

namespace sim {

// Parses a whole batch before any of it runs; a syntax error throws SqlError (ErrorScope::Compile).
// variables: the parameters in scope (sp_executesql and prepared statements); their
// references become Literal::Kind::Variable, any other @name is error 137.
Statements parseBatch(const Tokens& tokens, const std::vector<std::string>& variables = {});

// Keywords that SQL Server reserves: they cannot be aliases or bare arguments, and a
// syntax error next to one is reported as error 156.
bool isReservedWord(const std::string& word);

}  // namespace sim
