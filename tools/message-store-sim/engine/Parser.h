#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Ast.h"
#include "Outline.h"
#include "SqlError.h"
#include "Token.h"

namespace sim {

// Parses a whole batch before any of it runs; a syntax error throws SqlError (ErrorScope::Compile).
// variables: the parameters in scope (sp_executesql and prepared statements); their
// references become Literal::Kind::Variable, any other @name is error 137.
Statements parseBatch(const Tokens& tokens, const std::vector<std::string>& variables = {});

// Reads a whole batch as parseBatch does, syntax errors the same, but keeps only its outline:
// each simple statement goes to check as it is read, and is let go.
BatchOutline outlineBatch(std::string_view sql, bool quotedIdentifier, const std::vector<std::string>& variables,
                          const std::function<void(const Statement&)>& check);

// One simple statement of a batch's outline, read again from the same text: what it runs.
Statement readStatement(std::string_view sql, bool quotedIdentifier, const LeafSpan& span,
                        const std::vector<std::string>& variables, const std::vector<std::string>& locals);

// Keywords that SQL Server reserves: they cannot be aliases or bare arguments, and a
// syntax error next to one is reported as error 156.
bool isReservedWord(const std::string& word);

}  // namespace sim
