#pragma once
// The statements the engine understands, as the parser hands them to the session.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sim {

struct Literal {
    enum class Kind { Null, Integer, Decimal, String, NString, Word, Default, Variable };
    Literal() = default;
    Literal(Kind k, std::string t, std::string type = {}) : kind(k), text(std::move(t)), sqlType(std::move(type)) {}
    Kind kind = Kind::Null;
    std::string text;     // digits with sign, the text (a non-Unicode one already in the code page), or @name
    std::string sqlType;  // a bound parameter's declared type, as conversion errors name it
};

// A possibly qualified name: db.schema.object; empty parts stand for db..object.
struct ObjectName {
    std::vector<std::string> parts;
    std::string written;  // as SQL Server quotes it in messages
    const std::string& object() const { return parts.back(); }
};

struct SetStatement {
    enum class Form { Toggle, Value, Isolation };
    Form form = Form::Toggle;
    std::vector<std::string> options;  // upper case
    bool on = false;
    Literal value;
    int valueLine = 1;
};

struct UseStatement {
    std::string database;
};

struct SelectItem {
    enum class Kind { Star, Column, Constant, SystemVariable, Function };
    Kind kind = Kind::Constant;
    ObjectName column;                // Column
    Literal constant;                 // Constant
    std::string name;                 // SystemVariable (upper case, with @@) or Function (upper case)
    std::optional<Literal> argument;  // LEN's
    std::optional<std::string> alias;
};

struct Condition {
    ObjectName column;
    Literal value;
};

struct SelectStatement {
    std::vector<SelectItem> items;
    std::optional<ObjectName> from;
    std::vector<Condition> where;
    std::vector<SelectStatement> unionAll;  // the SELECTs after UNION ALL, in order
};

struct Argument {
    std::optional<std::string> name;  // @name = value
    Literal value;
};

struct ExecStatement {
    ObjectName procedure;
    std::vector<Argument> arguments;
};

// @@TRANCOUNT | XACT_STATE() <comparison> <integer>: an IF's condition, or a guard on a COMMIT or ROLLBACK.
struct TransactionGuard {
    bool xactState = false;  // false: @@TRANCOUNT
    std::string comparison;  // = <> != < > <= >=
    std::int64_t value = 0;
};

struct TransactionStatement {
    enum class Action { Begin, Commit, Rollback, Save };
    Action action = Action::Begin;
    std::optional<TransactionGuard> guard;  // runs only when it holds
    std::string name;                       // the transaction's or the save point's, as written; may be empty
};

// THROW; inside CATCH re-raises the error being handled; THROW n, 'text', state raises a new one.
struct ThrowStatement {
    bool rethrow = true;
    Literal number;
    Literal message;
    Literal state;
};

// RAISERROR ('text' | number, severity, state [, argument ...]) [WITH option, ...]
struct RaiserrorStatement {
    Literal message;
    Literal severity;
    Literal state;
    std::vector<Literal> arguments;  // substituted into the text's %d, %s, ...
    bool withLog = false;
};

struct Statement;

struct TryCatchStatement {
    std::vector<Statement> tryBlock;
    std::vector<Statement> catchBlock;
};

// DECLARE @name type [= constant] [, ...]: the type as written ("varchar(10)"), read at run time.
struct DeclareStatement {
    struct Variable {
        std::string name;
        std::string type;
        std::optional<Literal> initial;
        int line = 1;
    };
    std::vector<Variable> variables;
};

// SET @name = constant | @other | LEN(constant | @other)
struct SetVariableStatement {
    std::string name;
    Literal value;
    bool length = false;  // LEN(value)
};

// IF condition statement-or-BEGIN...END [ELSE statement-or-BEGIN...END]
struct IfStatement {
    TransactionGuard condition;
    std::vector<Statement> then;
    std::vector<Statement> otherwise;
};

struct Statement {
    std::variant<SetStatement, UseStatement, SelectStatement, ExecStatement, TransactionStatement, ThrowStatement,
                 RaiserrorStatement, TryCatchStatement, IfStatement, DeclareStatement, SetVariableStatement>
        body;
    int line = 1;
};

using Statements = std::vector<Statement>;
using StatementBody = decltype(Statement::body);

}  // namespace sim
