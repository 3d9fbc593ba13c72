/*
 * Parses parameter declarations, converts the values a client sent and puts them where parsed
 * statements refer to them by name. parseDeclarations yields the declared types, bindParameter
 * fits a value to one of them, and bindVariables writes the resulting literals into the statement
 * tree. argumentValue is the other way in, for values that have no declaration and keep the
 * client's type. Values travel as Literal objects and are not turned back into SQL text, so their
 * content is not parsed. Declaration errors have compile scope, conversion errors statement scope.
 */
#include "Parameters.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "AsciiCase.h"
#include "Conversions.h"
#include "ServerErrors.h"
#include "ServerText.h"
#include "SqlError.h"
#include "Tokenizer.h"

namespace sim {
namespace {

constexpr std::uint32_t kMaxVarChar = 8000;
constexpr std::uint32_t kMaxNVarChar = 4000;

// One row for each type a declaration may name. min and max bound the Integer and Bit kinds and
// are unused zeros for texts; hasLength says whether a size in parentheses is accepted.
struct TypeEntry {
    const char* name;
    DeclaredType::Kind kind;
    std::int64_t min, max;
    bool hasLength, padded;
};

constexpr std::array<TypeEntry, 12> kTypes{{
    {"tinyint", DeclaredType::Kind::Integer, 0, 255, false, false},
    {"smallint", DeclaredType::Kind::Integer, -32768, 32767, false, false},
    {"int", DeclaredType::Kind::Integer, std::numeric_limits<std::int32_t>::min(),
     std::numeric_limits<std::int32_t>::max(), false, false},
    {"bigint", DeclaredType::Kind::Integer, std::numeric_limits<std::int64_t>::min(),
     std::numeric_limits<std::int64_t>::max(), false, false},
    {"bit", DeclaredType::Kind::Bit, 0, 1, false, false},
    {"varchar", DeclaredType::Kind::Text, 0, 0, true, false},
    {"char", DeclaredType::Kind::Text, 0, 0, true, true},
    {"nvarchar", DeclaredType::Kind::UnicodeText, 0, 0, true, false},
    {"nchar", DeclaredType::Kind::UnicodeText, 0, 0, true, true},
    {"text", DeclaredType::Kind::Text, 0, 0, false, false},
    {"ntext", DeclaredType::Kind::UnicodeText, 0, 0, false, false},
    {"sysname", DeclaredType::Kind::UnicodeText, 0, 0, false, false},
}};

class DeclarationParser {
public:
    explicit DeclarationParser(const Tokens& tokens) : t_(tokens) {}

    // An empty text declares nothing and is valid. After a comma another declaration must follow,
    // so a trailing comma fails in one(), which finds End where it wants a variable. The count is
    // checked before parsing, so the error comes at the first declaration past the limit.
    std::vector<DeclaredParameter> run() {
        std::vector<DeclaredParameter> out;
        if (peek().kind == TokenKind::End) return out;
        for (;;) {
            if (out.size() == kMaxRpcParameters) throw SqlError(ErrorScope::Compile, errors::tooManyParameters());
            DeclaredParameter p = one(out.size() + 1);
            for (const auto& q : out)
                if (asciiEqualNoCase(q.name, p.name))
                    throw SqlError(ErrorScope::Compile,
                                   errors::make(134, 15,
                                                "The variable name '" + p.name +
                                                    "' has already been declared. Variable names must be unique "
                                                    "within a query batch or stored procedure.",
                                                1));
            out.push_back(std::move(p));
            if (peek().kind == TokenKind::End) return out;
            // End was ruled out just above, so take() has moved on and pos_ - 1 is the token it
            // returned.
            if (take().kind != TokenKind::Comma) fail(t_[pos_ - 1]);
        }
    }

private:
    // Stays on the last token once it is reached, and take() does not step past it, so reading on
    // at the end keeps giving that token instead of leaving the array. The list must hold at least
    // one token.
    const Token& peek() const { return t_[std::min(pos_, t_.size() - 1)]; }
    const Token& take() {
        const Token& t = peek();
        if (pos_ < t_.size() - 1) ++pos_;
        return t;
    }
    [[noreturn]] void fail(const Token& at) const {
        throw SqlError(ErrorScope::Compile, errors::incorrectSyntax(at.kind == TokenKind::End ? "" : at.text, at.line));
    }

    DeclaredParameter one(std::size_t position) {
        DeclaredParameter p;
        const Token& name = take();
        if (name.kind != TokenKind::Variable) fail(name);
        p.name = name.text;
        const Token& typeWord = take();
        if (typeWord.kind != TokenKind::Identifier && typeWord.kind != TokenKind::QuotedIdentifier) fail(typeWord);
        const std::string typeName = asciiUpper(typeWord.text);
        const TypeEntry* entry = nullptr;
        for (const auto& e : kTypes)
            if (asciiUpper(e.name) == typeName) entry = &e;
        if (!entry)
            throw SqlError(ErrorScope::Compile,
                           errors::make(2715, 16,
                                        "Column, parameter, or variable #" + std::to_string(position) +
                                            ": Cannot find data type " + typeWord.text + ".",
                                        typeWord.line));
        p.type.kind = entry->kind;
        p.type.name = entry->name;
        p.type.min = entry->min;
        p.type.max = entry->max;
        p.type.padded = entry->padded;
        // The length when no size is written: 128 for sysname, 1 for the types that accept a size,
        // and 0, meaning no limit, for the rest. A plain varchar therefore keeps one character,
        // and "abc" binds as "a".
        p.type.length = p.type.name == "sysname" ? 128 : entry->hasLength ? 1 : 0;
        if (entry->hasLength && peek().kind == TokenKind::LeftParen) {
            take();
            const Token& size = take();
            // MAX is stored as length 0, which bindParameter reads as neither cut nor pad. char
            // and nchar do not take it: char(max) falls through to the syntax error.
            if (size.kind == TokenKind::Identifier && asciiUpper(size.text) == "MAX" && !entry->padded) {
                p.type.length = 0;
            } else if (size.kind == TokenKind::Integer) {
                const auto n = literalToInt(size.text);
                const std::uint32_t limit = p.type.kind == DeclaredType::Kind::Text ? kMaxVarChar : kMaxNVarChar;
                // A size too big for an int gives no value and gets the same error as one past the
                // limit, such as varchar(8001) or nvarchar(4001). Testing for less than 1 first
                // keeps a negative number from turning into a large unsigned one in the cast.
                if (!n || *n < 1 || static_cast<std::uint32_t>(*n) > limit)
                    throw SqlError(ErrorScope::Compile,
                                   errors::make(2717, 16,
                                                "The size (" + size.text + ") given to the parameter '" + p.name +
                                                    "' exceeds the maximum allowed (" + std::to_string(limit) + ").",
                                                size.line));
                p.type.length = static_cast<std::uint32_t>(*n);
            } else {
                fail(size);
            }
            if (take().kind != TokenKind::RightParen) fail(t_[pos_ - 1]);
        }
        const Token& next = peek();
        if (next.kind == TokenKind::Identifier &&
            (asciiUpper(next.text) == "OUTPUT" || asciiUpper(next.text) == "OUT")) {
            take();
            p.output = true;
        }
        return p;
    }

    const Tokens& t_;
    std::size_t pos_ = 0;
};

// varchar or nvarchar to an integer: blanks around, an optional sign, digits.
std::optional<std::int64_t> textToInteger(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // A text that is empty or all blanks converts to 0, whereas a sign with no digits after it
    // does not convert.
    if (s.empty()) return 0;
    bool negative = false;
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    // The negative side reaches one further: 9223372036854775808 is allowed after a minus sign,
    // 9223372036854775807 otherwise.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests v * 10 + digit against the limit without computing it, so it cannot overflow. With
        // v at 922337203685477580 and no minus sign, a next digit of 7 is accepted and an 8 is
        // refused.
        if (v > (limit - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    // Negates in unsigned arithmetic, where the lowest bigint needs no special case; negating it
    // as a signed number would overflow.
    return negative ? static_cast<std::int64_t>(~v + 1) : static_cast<std::int64_t>(v);
}

// The first n characters of a UTF-8 text.
std::string firstCharacters(const std::string& utf8, std::uint32_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        // Cuts at the lead byte of character n + 1, so the continuation bytes of the character
        // before stay with it. "aéb" with n of 2 is cut at byte 3; a text of n characters or fewer
        // comes back whole.
        if (count++ == n) return utf8.substr(0, i);
    }
    return utf8;
}

[[noreturn]] void unsupported(const RpcParameter& actual, const std::string& procedure) {
    // A faithful conversion of these types is beyond what the message store needs.
    throw SqlError(ErrorScope::Statement,
                   errors::make(50000, 16,
                                "The message-store simulator does not take parameters of type " + actual.type.name +
                                    " (" + (actual.name.empty() ? "positional" : actual.name) + ").",
                                0, procedure));
}

}  // namespace

std::vector<DeclaredParameter> parseDeclarations(std::string_view text) {
    // The parser keeps a reference to the tokens, so they need a name that outlives run().
    const Tokens tokens = tokenize(text);
    return DeclarationParser(tokens).run();
}

Literal bindParameter(const RpcParameter& actual, const DeclaredType& type, const std::string& procedure) {
    Literal out;
    out.sqlType = type.name;
    // Comes before the check for unsupported types, so a NULL is accepted whatever type the client
    // gave it.
    if (std::holds_alternative<std::monostate>(actual.value)) return out;  // NULL of the declared type
    if (actual.type.kind == RpcTypeKind::Other) unsupported(actual, procedure);
    const auto* number = std::get_if<std::int64_t>(&actual.value);
    const auto* text = std::get_if<std::string>(&actual.value);
    if (type.kind == DeclaredType::Kind::Integer || type.kind == DeclaredType::Kind::Bit) {
        std::optional<std::int64_t> v = number ? std::optional<std::int64_t>(*number) : textToInteger(*text);
        // Any nonzero number becomes 1 before the range check, so 5 binds to a bit as 1, while 300
        // for a tinyint still fails below. A text that is not a number has no value here and fails
        // as well.
        if (v && type.kind == DeclaredType::Kind::Bit) v = *v != 0;
        if (!v || *v < type.min || *v > type.max)
            throw SqlError(ErrorScope::Statement, errors::conversion(actual.type.name, type.name, procedure));
        out.kind = Literal::Kind::Integer;
        out.text = std::to_string(*v);
        return out;
    }
    std::string value = number ? std::to_string(*number) : *text;
    // The code page conversion comes first, so the length counts the characters of the converted
    // text.
    if (type.kind == DeclaredType::Kind::Text) value = text::throughCodePage(value);
    if (type.length > 0) {
        value = firstCharacters(value, type.length);
        // The cut above leaves at most length characters, so the subtraction cannot wrap. "ab" in
        // a char(5) gets three blanks.
        if (type.padded) value.append(type.length - utf8Characters(value), ' ');
    }
    out.kind = type.kind == DeclaredType::Kind::Text ? Literal::Kind::String : Literal::Kind::NString;
    out.text = std::move(value);
    return out;
}

Literal argumentValue(const RpcParameter& actual, const std::string& procedure) {
    Literal out;
    out.sqlType = actual.type.name;
    // Tested before the value, so a parameter marked as default is passed on as DEFAULT whatever
    // value came with it. cliente_NewDoc then reports it as missing.
    if (actual.useDefault) {
        out.kind = Literal::Kind::Default;
        return out;
    }
    if (std::holds_alternative<std::monostate>(actual.value)) return out;
    switch (actual.type.kind) {
        case RpcTypeKind::Integer:
        case RpcTypeKind::Bit:
            out.kind = Literal::Kind::Integer;
            out.text = std::to_string(std::get<std::int64_t>(actual.value));
            return out;
        case RpcTypeKind::VarChar:
            out.kind = Literal::Kind::String;
            out.text = text::throughCodePage(std::get<std::string>(actual.value));
            return out;
        case RpcTypeKind::NVarChar:
            out.kind = Literal::Kind::NString;
            out.text = std::get<std::string>(actual.value);
            return out;
        case RpcTypeKind::Other: break;
    }
    unsupported(actual, procedure);
}

void bindVariables(Statements& statements, const std::vector<BoundVariable>& variables) {
    for (auto& statement : statements) bindVariables(statement, variables);
}

// Walks the places in a statement where a variable may stand, and calls the list overload for
// nested blocks, so TRY, CATCH, THEN and ELSE are covered at any depth. A statement kind without a
// branch here stays as it is, so a new kind that holds literals needs its own.
void bindVariables(Statement& statement, const std::vector<BoundVariable>& variables) {
    auto bind = [&](Literal& literal) {
        if (literal.kind != Literal::Kind::Variable) return;
        for (const auto& v : variables)
            if (asciiEqualNoCase(v.name, literal.text)) {
                // Replaces the whole literal, kind included, and stops. The new value is not
                // looked up again, so a text that reads like @name stays text.
                literal = v.value;
                return;
            }
        // Not a parameter: a variable the batch DECLAREs, bound as each statement runs.
    };
    auto bindSelect = [&](SelectStatement& select) {
        for (auto& item : select.items) {
            if (item.kind == SelectItem::Kind::Constant) bind(item.constant);
            if (item.argument) bind(*item.argument);
        }
        for (auto& condition : select.where) bind(condition.value);
    };
    if (auto* select = std::get_if<SelectStatement>(&statement.body)) {
        bindSelect(*select);
        // The first SELECT holds the others of its UNION ALL in a flat list; bindSelect handles
        // just one part's items and conditions, hence the loop.
        for (auto& part : select->unionAll) bindSelect(part);
    } else if (auto* exec = std::get_if<ExecStatement>(&statement.body)) {
        for (auto& argument : exec->arguments) bind(argument.value);
    } else if (auto* set = std::get_if<SetStatement>(&statement.body)) {
        bind(set->value);
    } else if (auto* raise = std::get_if<RaiserrorStatement>(&statement.body)) {
        bind(raise->message);
        bind(raise->severity);
        bind(raise->state);
    } else if (auto* thrown = std::get_if<ThrowStatement>(&statement.body)) {
        bind(thrown->number);
        bind(thrown->message);
        bind(thrown->state);
    } else if (auto* block = std::get_if<TryCatchStatement>(&statement.body)) {
        bindVariables(block->tryBlock, variables);
        bindVariables(block->catchBlock, variables);
    } else if (auto* assignment = std::get_if<SetVariableStatement>(&statement.body)) {
        bind(assignment->value);
    } else if (auto* declare = std::get_if<DeclareStatement>(&statement.body)) {
        for (auto& v : declare->variables)
            if (v.initial) bind(*v.initial);
    } else if (auto* branches = std::get_if<IfStatement>(&statement.body)) {
        bindVariables(branches->then, variables);
        bindVariables(branches->otherwise, variables);
    }
}

}  // namespace sim
