// The parser's expressions: literals, names, SELECT lists and conditions, argument values.
#include "AsciiCase.h"
#include "Conversions.h"
#include "ParserCore.h"
#include "Probes.h"
#include "ServerErrors.h"
#include "ServerText.h"

namespace sim::parsing {

// At the end of input the last real token is named instead; if there is none, the error carries an
// empty name. Reserved words get the keyword form of the error.
[[noreturn]] void Parser::fail(const Token& at) {
    const Token* t = &at;
    if (t->kind == TokenKind::End) t = &in_.lastBeforeEnd();
    if (t->kind == TokenKind::End) throw SqlError(ErrorScope::Compile, errors::incorrectSyntax("", t->line));
    if (isReserved(*t)) throw SqlError(ErrorScope::Compile, errors::incorrectSyntaxKeyword(t->text, t->line));
    // A literal or quoted name is named without its quotes; every other token's text is as written.
    throw SqlError(ErrorScope::Compile, errors::incorrectSyntax(t->text, t->line));
}

void Parser::expect(std::string_view word) {
    if (!accept(word)) fail();
}

// Rebuilds the type without its spacing, keeping the case of its words: decimal(10, 2) becomes
// decimal(10,2). Only whole numbers and MAX may stand in the parentheses.
std::string Parser::typeText() {
    const Token& type = take();
    if (type.kind != TokenKind::Identifier || isReserved(type)) fail(type);
    std::string text = type.text;
    if (!accept(TokenKind::LeftParen)) return text;
    text += "(";
    do {
        const Token& size = take();
        if (size.kind != TokenKind::Integer && !isWord(size, "MAX")) fail(size);
        // Text ending in the opening parenthesis means this is the first size, which takes no
        // comma before it.
        text += (text.back() == '(' ? "" : ",") + size.text;
    } while (accept(TokenKind::Comma));
    if (!accept(TokenKind::RightParen)) fail();
    return text + ")";
}

std::string Parser::optionWord() {
    const Token& t = peek();
    if (t.kind != TokenKind::Identifier) fail();
    skip();
    return asciiUpper(t.text);
}

// Looks without taking anything. A sign counts only directly before a number, and a variable only
// if it has been declared, so an undeclared one must be caught by the caller to get its own error.
bool Parser::atLiteral() {
    const Token& t = peek();
    switch (t.kind) {
        case TokenKind::Integer:
        case TokenKind::Decimal:
        case TokenKind::String:
        case TokenKind::NString: return true;
        case TokenKind::Plus:
        case TokenKind::Minus: return peek(1).kind == TokenKind::Integer || peek(1).kind == TokenKind::Decimal;
        default: return isWord(t, "NULL") || isDeclared(t);
    }
}

// Callers that haven't tested atLiteral() rely on this to fail on anything else.
Literal Parser::literal() {
    if (accept("NULL")) return {Literal::Kind::Null, {}};
    if (isDeclared(peek())) return {Literal::Kind::Variable, take().text};
    std::string sign;
    if (peek().kind == TokenKind::Minus || peek().kind == TokenKind::Plus) {
        // Minus becomes part of the text and plus is dropped: -5 gives -5, +5 gives 5.
        if (take().kind == TokenKind::Minus) sign = "-";
    }
    const Token& t = peek();
    switch (t.kind) {
        case TokenKind::Integer: skip(); return {Literal::Kind::Integer, sign + t.text};
        case TokenKind::Decimal: skip(); return {Literal::Kind::Decimal, sign + t.text};
        case TokenKind::String:
            if (!sign.empty()) fail();
            // Only plain strings pass through the code page; N'...' text is kept as it was read.
            return {Literal::Kind::String, text::throughCodePage(in_.takeText())};
        case TokenKind::NString:
            if (!sign.empty()) fail();
            return {Literal::Kind::NString, in_.takeText()};
        default: fail();
    }
}

// Reads one to four parts separated by dots. An omitted middle part is stored as an empty string,
// so db..t gives the parts db, empty and t, and is written back as db..t. A leading or trailing
// dot fails.
ObjectName Parser::objectName() {
    ObjectName name;
    for (;;) {
        const Token& t = peek();
        if (t.kind == TokenKind::QuotedIdentifier || (t.kind == TokenKind::Identifier && !isReserved(t))) {
            skip();
            name.parts.push_back(t.text);
        } else if (t.kind == TokenKind::Dot && !name.parts.empty()) {
            name.parts.emplace_back();  // db..object
        } else {
            fail();
        }
        if (!accept(TokenKind::Dot)) break;
    }
    // Tested after the whole name is taken, so the error names the token that follows it.
    if (name.parts.size() > 4) fail();
    for (std::size_t i = 0; i < name.parts.size(); ++i) name.written += (i ? "." : "") + name.parts[i];
    return name;
}

std::optional<std::string> Parser::alias() {
    if (accept("AS")) {
        const Token& t = take();
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier && t.kind != TokenKind::String)
            fail(t);
        return t.text;
    }
    // Without AS, a reserved word is left alone: in SELECT a FROM t, FROM has to remain for
    // selectPart().
    const Token& t = peek();
    if ((t.kind == TokenKind::Identifier && !isReserved(t)) || t.kind == TokenKind::QuotedIdentifier ||
        t.kind == TokenKind::String) {
        skip();
        return t.text;
    }
    return std::nullopt;
}

// Takes the alias from either side: n = 1 and 1 AS n give the same item. With the first form no
// second alias is looked for, and a star takes none after it.
SelectItem Parser::selectItem() {
    SelectItem item;
    const Token& t = peek();
    // alias = expression
    if ((t.kind == TokenKind::QuotedIdentifier || (t.kind == TokenKind::Identifier && !isReserved(t))) &&
        peek(1).kind == TokenKind::Equals) {
        skip(2);
        item = selectExpression();
        item.alias = t.text;
        return item;
    }
    item = selectExpression();
    if (item.kind != SelectItem::Kind::Star) item.alias = alias();
    return item;
}

// The order of the tests matters: an undeclared variable has to be caught before the last branch,
// where it would be reported as a syntax error. That last branch also receives every token that
// fits nowhere else, and objectName() rejects those that aren't names.
SelectItem Parser::selectExpression() {
    SelectItem item;
    const Token& t = peek();
    if (accept(TokenKind::Star)) {
        item.kind = SelectItem::Kind::Star;
    } else if (t.kind == TokenKind::SystemVariable) {
        skip();
        item.kind = SelectItem::Kind::SystemVariable;
        // Looked up in upper case, while the error shows the name as it was written.
        item.name = asciiUpper(t.text);
        if (!isKnownSystemVariable(item.name))
            throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(t.text, t.line));
    } else if (t.kind == TokenKind::Variable && !isDeclared(t)) {
        throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(t.text, t.line));
    } else if (t.kind == TokenKind::Identifier && !isReserved(t) && peek(1).kind == TokenKind::LeftParen) {
        skip(2);
        item.kind = SelectItem::Kind::Function;
        item.name = asciiUpper(t.text);
        if (!isKnownFunction(item.name)) fail(t);
        // LEN is the one function read with an argument; for the others the closing parenthesis
        // must follow at once.
        if (item.name == "LEN") {
            if (!atLiteral() || isWord(peek(), "DEFAULT")) fail();
            item.argument = literal();
        }
        if (!accept(TokenKind::RightParen)) fail();
    } else if (atLiteral()) {
        item.kind = SelectItem::Kind::Constant;
        item.constant = literal();
    } else if (accept(TokenKind::LeftParen)) {
        // Each level of parentheses is a recursive call, so it counts towards the nesting limit.
        Nesting nested(*this);
        item = selectExpression();
        if (!accept(TokenKind::RightParen)) fail();
    } else {
        item.kind = SelectItem::Kind::Column;
        item.column = objectName();
    }
    return item;
}

// Starts after the SELECT keyword. Further parts are stored flat in the first one: three SELECTs
// joined by UNION ALL give one statement with two entries in unionAll.
SelectStatement Parser::select() {
    SelectStatement s = selectPart();
    while (accept("UNION")) {
        expect("ALL");  // UNION without ALL sorts and removes duplicates: not served
        expect("SELECT");
        s.unionAll.push_back(selectPart());
    }
    return s;
}

// FROM is optional, and WHERE is looked for only after it. The conditions are a plain list that
// must all hold; an OR isn't taken here, so it fails as the start of the next statement.
SelectStatement Parser::selectPart() {
    SelectStatement s;
    do s.items.push_back(selectItem());
    while (accept(TokenKind::Comma));
    if (!accept("FROM")) return s;
    s.from = objectName();
    if (!accept("WHERE")) return s;
    do s.where.push_back(condition());
    while (accept("AND"));
    return s;
}

// Compares one column with one literal for equality, in either order: 5 = id and id = 5 both give
// column id and value 5. Parentheses may wrap a single condition only, so (a = 1 AND b = 2) fails
// at AND.
Condition Parser::condition() {
    if (accept(TokenKind::LeftParen)) {
        Nesting nested(*this);
        Condition c = condition();
        if (!accept(TokenKind::RightParen)) fail();
        return c;
    }
    Condition c;
    if (atLiteral()) {
        c.value = literal();
        if (!accept(TokenKind::Equals)) fail();
        c.column = objectName();
    } else {
        c.column = objectName();
        if (!accept(TokenKind::Equals)) fail();
        if (!atLiteral()) fail();
        c.value = literal();
    }
    return c;
}

// Counts any variable, declared or not, so that an undeclared one is reported by argument()
// instead of quietly ending the list.
bool Parser::atArgument() {
    const Token& t = peek();
    return atLiteral() || t.kind == TokenKind::Variable || t.kind == TokenKind::QuotedIdentifier ||
           isWord(t, "DEFAULT") || (t.kind == TokenKind::Identifier && !isReserved(t));
}

Argument Parser::argument() {
    Argument a;
    const Token& t = peek();
    // In @p = 1 the name belongs to the called procedure, so it isn't looked up among the declared
    // variables; a variable used as the value is.
    if (t.kind == TokenKind::Variable && peek(1).kind == TokenKind::Equals) {
        skip(2);
        a.name = t.text;
    } else if (t.kind == TokenKind::Variable && !isDeclared(t)) {
        throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(t.text, t.line));
    }
    const Token& v = peek();
    if (accept("DEFAULT")) {
        a.value = {Literal::Kind::Default, {}};
    } else if (v.kind == TokenKind::QuotedIdentifier || (v.kind == TokenKind::Identifier && !isReserved(v))) {
        skip();  // a bare word passes as text
        a.value = {Literal::Kind::Word, text::throughCodePage(v.text)};
    } else if (v.kind == TokenKind::Variable && !isDeclared(v)) {
        throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(v.text, v.line));
    } else {
        a.value = literal();
    }
    return a;
}

// Reads a comparison of the transaction count or state with a whole number. XACT_STATE() = -1 sets
// xactState, keeps the operator = as text and stores the value -1.
TransactionGuard Parser::tranCountCondition() {
    TransactionGuard guard;
    const Token& v = take();
    if (v.kind == TokenKind::SystemVariable && asciiUpper(v.text) == "@@TRANCOUNT") {
        guard.xactState = false;
    } else if (v.kind == TokenKind::Identifier && asciiUpper(v.text) == "XACT_STATE" &&
               peek().kind == TokenKind::LeftParen && peek(1).kind == TokenKind::RightParen) {
        skip(2);
        guard.xactState = true;
    } else {
        fail(v);
    }
    const Token& op = take();
    if (op.kind != TokenKind::Equals && op.kind != TokenKind::Operator) fail(op);
    // The kind alone doesn't show that an operator is a comparison, so its text is checked as
    // well.
    if (op.text != "=" && op.text != "<>" && op.text != "!=" && op.text != "<" && op.text != ">" && op.text != "<=" &&
        op.text != ">=")
        fail(op);
    guard.comparison = op.text;
    bool negative = false;
    if (peek().kind == TokenKind::Minus || peek().kind == TokenKind::Plus) negative = take().kind == TokenKind::Minus;
    const Token& number = take();
    if (number.kind != TokenKind::Integer) fail(number);
    const auto value = literalToInt(number.text);
    // A number that literalToInt() can't convert is reported as a syntax error at that number.
    if (!value) fail(number);
    guard.value = negative ? -std::int64_t{*value} : std::int64_t{*value};
    return guard;
}

Literal Parser::argumentValue() {
    const Token& t = peek();
    if (t.kind == TokenKind::Variable) throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(t.text, t.line));
    // atLiteral() accepts NULL, so it has to be refused separately; signed numbers and strings
    // pass.
    if (!atLiteral() || isWord(t, "NULL")) fail();
    return literal();
}

}  // namespace sim::parsing
