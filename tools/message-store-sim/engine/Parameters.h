#pragma once
// Parameters of sp_executesql and prepared statements: their declarations ("@P1 int,
// @P2 nvarchar(4000) OUTPUT"), the conversion of each value to its declared type, and the
// binding of @name references in parsed statements to those values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Ast.h"
#include "sim/Rpc.h"

namespace sim {

struct DeclaredType {
    enum class Kind { Integer, Bit, Text, UnicodeText };
    Kind kind = Kind::Integer;
    std::int64_t min = 0, max = 0;  // Integer
    std::uint32_t length = 0;       // characters of the text kinds; 0 for MAX
    bool padded = false;            // char and nchar fill with blanks
    std::string name;               // "int", "nvarchar", ...
};

struct DeclaredParameter {
    std::string name;  // with the @
    DeclaredType type;
    bool output = false;
};

// Throws SqlError (ErrorScope::Compile): 102 for syntax, 2715 for an unknown type,
// 2717 for a size past the type's maximum, 134 for a name declared twice.
std::vector<DeclaredParameter> parseDeclarations(std::string_view text);

// The value converted to the declared type as SQL Server converts a parameter;
// 8114 when it does not convert. Never reads the value as SQL.
Literal bindParameter(const RpcParameter& actual, const DeclaredType& type, const std::string& procedure);

// A value passed straight to a procedure, typed by what the client sent.
Literal argumentValue(const RpcParameter& actual, const std::string& procedure);

struct BoundVariable {
    std::string name;
    Literal value;
};

// Replaces every Literal::Kind::Variable in the statements naming one of the variables by its value.
void bindVariables(Statements& statements, const std::vector<BoundVariable>& variables);
void bindVariables(Statement& statement, const std::vector<BoundVariable>& variables);

}  // namespace sim
