// A batch's own variables: DECLARE and SET @name, and the values later statements take.
#include "AsciiCase.h"
#include "Conversions.h"
#include "ServerErrors.h"
#include "Session.h"

namespace sim {
namespace {

// Returns a view into the caller's text, which must outlive it. Only spaces go, not tabs.
std::string_view trimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A constant as the value and type a parameter would carry it.
Value literalValue(const Literal& v) {
    if (v.kind == Literal::Kind::Null) return std::monostate{};
    // An integer that literalToInt refuses goes on as text, and literalType names it numeric to
    // match.
    if (v.kind == Literal::Kind::Integer)
        if (const auto n = literalToInt(v.text)) return std::int64_t{*n};
    return v.text;
}

RpcType literalType(const Literal& v) {
    // An integer that already carries a type name, as assign gives a variable's value, keeps that
    // name and is passed as 8 bytes wide.
    if (!v.sqlType.empty() && v.kind == Literal::Kind::Integer) return {RpcTypeKind::Integer, 8, false, v.sqlType};
    switch (v.kind) {
        case Literal::Kind::Integer:
            if (literalToInt(v.text)) return {RpcTypeKind::Integer, 4, false, "int"};
            return {RpcTypeKind::VarChar, 0, false, "numeric"};
        case Literal::Kind::NString:
        case Literal::Kind::Word: return {RpcTypeKind::NVarChar, 0, false, "nvarchar"};
        case Literal::Kind::Decimal: return {RpcTypeKind::VarChar, 0, false, "numeric"};
        default: return {RpcTypeKind::VarChar, 0, false, v.sqlType.empty() ? "varchar" : v.sqlType};
    }
}

}  // namespace

void Session::execute(const DeclareStatement& s, int line, ReplySink&) {
    for (const auto& v : s.variables) {
        // One declaration is parsed at a time, so the front entry is this variable's.
        const DeclaredType type = parseDeclarations(v.name + " " + v.type).front().type;
        // Both lists grow together before assign runs, since it uses one position for both.
        // Without an initial value the variable stays a typed NULL.
        locals_.push_back({v.name, Literal{Literal::Kind::Null, {}, type.name}});
        localTypes_.push_back(type);
        if (v.initial) assign(locals_.size() - 1, *v.initial, line);
    }
}

void Session::execute(const SetVariableStatement& s, int line, ReplySink&) {
    std::size_t at = 0;
    while (at < locals_.size() && !asciiEqualNoCase(locals_[at].name, s.name)) ++at;
    // Names match whatever their ASCII case; an unknown one stops the batch.
    if (at == locals_.size()) throw SqlError(ErrorScope::Batch, errors::mustDeclareVariable(s.name, line));
    Literal value = s.value;
    // The length form stores a count instead of the text, without trailing blanks: 'ab  ' gives
    // the integer 2.
    if (s.length) {
        if (value.kind == Literal::Kind::Null) value = Literal{};
        else value = Literal{Literal::Kind::Integer, std::to_string(utf8Characters(trimTrailingBlanks(value.text)))};
    }
    assign(at, value, line);
}

// A value converted to the variable's type as SET converts it: 245 for a text that is no number.
void Session::assign(std::size_t at, const Literal& value, int line) {
    // The value is dressed as a parameter so that variables and parameters share one conversion.
    RpcParameter given;
    given.value = literalValue(value);
    given.type = literalType(value);
    try {
        // Converted into a local first, so a failed conversion leaves the variable's old value.
        Literal converted = bindParameter(given, localTypes_[at], {});
        converted.sqlType = localTypes_[at].name;
        locals_[at].value = std::move(converted);
    } catch (const SqlError&) {
        // Abort scope rolls an open transaction back even with XACT_ABORT OFF, or dooms it inside
        // TRY. Failures of other kinds keep their own scope.
        if (value.kind == Literal::Kind::String || value.kind == Literal::Kind::NString)
            throw SqlError(ErrorScope::Abort, errors::conversionFailedToInt(value.text, line));
        throw;
    }
    lastRowCount_ = 0;
}

}  // namespace sim
