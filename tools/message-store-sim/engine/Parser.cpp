#include "Parser.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "AsciiCase.h"
#include "Conversions.h"
#include "Probes.h"
#include "ServerErrors.h"
#include "ServerText.h"
#include "TokenStream.h"

namespace sim {
namespace {

constexpr std::array<std::string_view, 63> kReserved = {
    "ADD",     "ALL",    "ALTER", "AND",      "ANY",         "AS",       "ASC",      "BEGIN",  "BETWEEN",
    "BREAK",   "BY",     "CASE",  "CLOSE",    "COMMIT",      "CONTINUE", "CREATE",   "CURSOR", "DECLARE",
    "DEFAULT", "DELETE", "DESC",  "DISTINCT", "DROP",        "ELSE",     "END",      "EXEC",   "EXECUTE",
    "EXISTS",  "FETCH",  "FROM",  "GOTO",     "GROUP",       "HAVING",   "IF",       "IN",     "INSERT",
    "INTO",    "IS",     "JOIN",  "LIKE",     "NOT",         "NULL",     "OF",       "OFF",    "ON",
    "OR",      "ORDER",  "PRINT", "PROC",     "PROCEDURE",   "RETURN",   "ROLLBACK", "SAVE",   "SELECT",
    "SET",     "TABLE",  "TOP",   "TRAN",     "TRANSACTION", "UNION",    "UPDATE",   "USE",    "WHERE"};

bool isValueOption(const std::string& option) {
    static constexpr std::array<std::string_view, 11> kValueOptions = {
        "LOCK_TIMEOUT", "TEXTSIZE",          "DATEFORMAT", "DATEFIRST",
        "LANGUAGE",     "DEADLOCK_PRIORITY", "ROWCOUNT",   "QUERY_GOVERNOR_COST_LIMIT",
        "CONTEXT_INFO", "IDENTITY_INSERT",   "OFFSETS"};
    return std::find(kValueOptions.begin(), kValueOptions.end(), option) != kValueOptions.end();
}

// The whole syntax tree.
struct TreeForm {
    using Node = Statement;
    using Block = Statements;
    Node leaf(Statement s, const LeafSpan&) { return s; }
    Node tryCatch(Block tryBlock, Block catchBlock, int line) {
        return {TryCatchStatement{std::move(tryBlock), std::move(catchBlock)}, line};
    }
    Node branches(const TransactionGuard& condition, Block then, Block otherwise, int line) {
        return {IfStatement{condition, std::move(then), std::move(otherwise)}, line};
    }
};

// The outline: each simple statement checked as it is read, then only its span kept.
struct OutlineForm {
    using Node = OutlineStatement;
    using Block = Outline;
    const std::function<void(const Statement&)>& check;
    Node leaf(const Statement& s, const LeafSpan& span) {
        check(s);
        return {span, nullptr};
    }
    Node tryCatch(Block tryBlock, Block catchBlock, int line) {
        return {{},
                std::make_unique<OutlineCompound>(
                    OutlineCompound{true, {}, std::move(tryBlock), std::move(catchBlock), line})};
    }
    Node branches(const TransactionGuard& condition, Block then, Block otherwise, int line) {
        return {{},
                std::make_unique<OutlineCompound>(
                    OutlineCompound{false, condition, std::move(then), std::move(otherwise), line})};
    }
};

class Parser {
public:
    Parser(TokenStream& in, const std::vector<std::string>& variables) : in_(in), variables_(variables) {}

    template <typename Form>
    typename Form::Block batch(Form& form) {
        typename Form::Block out;
        while (peek().kind != TokenKind::End) {
            if (peek().kind == TokenKind::Semicolon) {
                skip();
                continue;
            }
            out.push_back(statement(form, out.empty()));
        }
        return out;
    }

    // One statement as it reads again from its span, in the context the outline noted.
    Statement again(const LeafSpan& span, const std::vector<std::string>& locals) {
        locals_.assign(locals.begin(), locals.begin() + span.locals);
        catchDepth_ = span.inCatch ? 1 : 0;
        TreeForm tree;
        return statement(tree, span.first);
    }

    const std::vector<std::string>& locals() const { return locals_; }

private:
    const Token& peek(std::size_t ahead = 0) { return in_.peek(ahead); }
    const Token& take() { return in_.take(); }
    void skip(std::size_t n = 1) {
        for (std::size_t i = 0; i < n; ++i) in_.take();
    }

    bool isWord(const Token& t, std::string_view word) const {
        return t.kind == TokenKind::Identifier && asciiUpper(t.text) == word;
    }
    bool isDeclared(const Token& t) const {
        if (t.kind != TokenKind::Variable) return false;
        const auto named = [&](const std::string& v) { return asciiEqualNoCase(v, t.text); };
        return std::any_of(variables_.begin(), variables_.end(), named) ||
               std::any_of(locals_.begin(), locals_.end(), named);
    }
    bool isReserved(const Token& t) const { return t.kind == TokenKind::Identifier && isReservedWord(t.text); }
    bool accept(std::string_view word) {
        if (!isWord(peek(), word)) return false;
        skip();
        return true;
    }
    bool accept(TokenKind kind) {
        if (peek().kind != kind) return false;
        skip();
        return true;
    }

    // SQL Server names the token where parsing failed, or the last one when the batch ended early.
    [[noreturn]] void fail(const Token& at) {
        const Token* t = &at;
        if (t->kind == TokenKind::End) t = &in_.lastBeforeEnd();
        if (t->kind == TokenKind::End) throw SqlError(ErrorScope::Compile, errors::incorrectSyntax("", t->line));
        if (isReserved(*t)) throw SqlError(ErrorScope::Compile, errors::incorrectSyntaxKeyword(t->text, t->line));
        // A literal or quoted name is named without its quotes; every other token's text is as written.
        throw SqlError(ErrorScope::Compile, errors::incorrectSyntax(t->text, t->line));
    }
    [[noreturn]] void fail() { fail(peek()); }

    void expect(std::string_view word) {
        if (!accept(word)) fail();
    }

    LeafSpan spanFrom(const Token& first, std::size_t locals, bool isFirst) {
        return {first.offset, peek().offset, first.line, static_cast<std::uint32_t>(locals), isFirst, catchDepth_ > 0};
    }

    template <typename Form>
    typename Form::Node statement(Form& form, bool first) {
        in_.release();  // the statements before this one are read
        const Token& t = peek();
        const Token start{t.kind, {}, t.line, t.offset};
        const std::size_t locals = locals_.size();
        if (isWord(t, "BEGIN") && isWord(peek(1), "TRY")) return tryCatch(form, start.line);
        if (accept("IF")) return ifStatement(form, start, locals);
        Statement s{simpleStatement(first), start.line};
        return form.leaf(std::move(s), spanFrom(start, locals, first));
    }

    StatementBody simpleStatement(bool first) {
        const Token& t = peek();
        if (isWord(t, "SET") && peek(1).kind == TokenKind::Variable && isDeclared(peek(1))) return setVariable();
        if (accept("SET")) return set();
        if (accept("DECLARE")) return declare();
        if (accept("USE")) return use();
        if (accept("SELECT")) return select();
        if (accept("EXEC") || accept("EXECUTE")) return exec();
        if (isWord(t, "BEGIN")) return begin();
        if (accept("THROW")) return throwStatement(t);
        if (accept("RAISERROR")) return raiserror();
        if (accept("COMMIT")) return finish(TransactionStatement::Action::Commit);
        if (accept("ROLLBACK")) return finish(TransactionStatement::Action::Rollback);
        if (accept("SAVE")) return save();
        if (first && (t.kind == TokenKind::QuotedIdentifier || (t.kind == TokenKind::Identifier && !isReserved(t))))
            return execBody();  // a batch may open with a bare procedure call
        fail();
    }

    DeclareStatement declare() {
        DeclareStatement s;
        do {
            const Token& name = take();
            if (name.kind != TokenKind::Variable) fail(name);
            if (isDeclared(name))
                throw SqlError(ErrorScope::Compile,
                               errors::make(134, 15,
                                            "The variable name '" + name.text +
                                                "' has already been declared. Variable names must be unique within a "
                                                "query batch or stored procedure.",
                                            name.line));
            accept("AS");
            DeclareStatement::Variable v{name.text, typeText(), std::nullopt, name.line};
            if (accept(TokenKind::Equals)) {
                if (!atLiteral()) fail();
                v.initial = literal();
            }
            locals_.push_back(name.text);
            s.variables.push_back(std::move(v));
        } while (accept(TokenKind::Comma));
        return s;
    }

    // A type name with its length or precision, as its words are written: varchar(10), int.
    std::string typeText() {
        const Token& type = take();
        if (type.kind != TokenKind::Identifier || isReserved(type)) fail(type);
        std::string text = type.text;
        if (!accept(TokenKind::LeftParen)) return text;
        text += "(";
        do {
            const Token& size = take();
            if (size.kind != TokenKind::Integer && !isWord(size, "MAX")) fail(size);
            text += (text.back() == '(' ? "" : ",") + size.text;
        } while (accept(TokenKind::Comma));
        if (!accept(TokenKind::RightParen)) fail();
        return text + ")";
    }

    SetVariableStatement setVariable() {
        skip();
        SetVariableStatement s;
        s.name = take().text;
        if (!accept(TokenKind::Equals)) fail();
        if (isWord(peek(), "LEN") && peek(1).kind == TokenKind::LeftParen) {
            skip(2);
            s.length = true;
        }
        if (!atLiteral()) fail();
        s.value = literal();
        if (s.length && !accept(TokenKind::RightParen)) fail();
        return s;
    }

    std::string optionWord() {
        const Token& t = peek();
        if (t.kind != TokenKind::Identifier) fail();
        skip();
        return asciiUpper(t.text);
    }

    SetStatement set() {
        SetStatement s;
        if (peek().kind == TokenKind::Variable)
            throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(peek().text, peek().line));
        std::string first = optionWord();
        if (first == "TRANSACTION") {
            expect("ISOLATION");
            expect("LEVEL");
            s.form = SetStatement::Form::Isolation;
            s.options = {first};
            if (accept("READ")) {
                if (!accept("UNCOMMITTED") && !accept("COMMITTED")) fail();
            } else if (accept("REPEATABLE")) {
                expect("READ");
            } else if (!accept("SNAPSHOT") && !accept("SERIALIZABLE")) {
                fail();
            }
            return s;
        }
        if (first == "STATISTICS") first += " " + optionWord();
        s.options.push_back(first);
        if (peek().kind == TokenKind::Comma) {
            while (accept(TokenKind::Comma)) s.options.push_back(optionWord());
            if (!isWord(peek(), "ON") && !isWord(peek(), "OFF")) fail();
        }
        if (isWord(peek(), "ON") || isWord(peek(), "OFF")) {
            s.form = SetStatement::Form::Toggle;
            s.on = isWord(take(), "ON");
            return s;
        }
        const Token& optionToken = in_.previous();
        if (!isValueOption(first))
            throw SqlError(ErrorScope::Compile, errors::unknownSetOption(optionToken.text, optionToken.line));
        s.form = SetStatement::Form::Value;
        s.valueLine = peek().line;
        if (first == "IDENTITY_INSERT") fail();  // needs a table name and ON/OFF
        const Token& v = peek();
        if (v.kind == TokenKind::Variable)
            throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(v.text, v.line));
        if (v.kind == TokenKind::Identifier && !isReserved(v)) {
            skip();
            s.value = {Literal::Kind::Word, v.text};
        } else if (v.kind == TokenKind::QuotedIdentifier) {
            skip();
            s.value = {Literal::Kind::Word, v.text};
        } else if (v.kind == TokenKind::Binary) {
            skip();
            s.value = {Literal::Kind::Word, v.text};
        } else {
            s.value = literal();
        }
        return s;
    }

    UseStatement use() {
        const Token& t = peek();
        if (t.kind != TokenKind::QuotedIdentifier && !(t.kind == TokenKind::Identifier && !isReserved(t))) fail();
        skip();
        return {t.text};
    }

    bool atLiteral() {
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

    Literal literal() {
        if (accept("NULL")) return {Literal::Kind::Null, {}};
        if (isDeclared(peek())) return {Literal::Kind::Variable, take().text};
        std::string sign;
        if (peek().kind == TokenKind::Minus || peek().kind == TokenKind::Plus) {
            if (take().kind == TokenKind::Minus) sign = "-";
        }
        const Token& t = peek();
        switch (t.kind) {
            case TokenKind::Integer: skip(); return {Literal::Kind::Integer, sign + t.text};
            case TokenKind::Decimal: skip(); return {Literal::Kind::Decimal, sign + t.text};
            case TokenKind::String:
                if (!sign.empty()) fail();
                return {Literal::Kind::String, text::throughCodePage(in_.takeText())};
            case TokenKind::NString:
                if (!sign.empty()) fail();
                return {Literal::Kind::NString, in_.takeText()};
            default: fail();
        }
    }

    ObjectName objectName() {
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
        if (name.parts.size() > 4) fail();
        for (std::size_t i = 0; i < name.parts.size(); ++i) name.written += (i ? "." : "") + name.parts[i];
        return name;
    }

    std::optional<std::string> alias() {
        if (accept("AS")) {
            const Token& t = take();
            if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier && t.kind != TokenKind::String)
                fail(t);
            return t.text;
        }
        const Token& t = peek();
        if ((t.kind == TokenKind::Identifier && !isReserved(t)) || t.kind == TokenKind::QuotedIdentifier ||
            t.kind == TokenKind::String) {
            skip();
            return t.text;
        }
        return std::nullopt;
    }

    SelectItem selectItem() {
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

    SelectItem selectExpression() {
        SelectItem item;
        const Token& t = peek();
        if (accept(TokenKind::Star)) {
            item.kind = SelectItem::Kind::Star;
        } else if (t.kind == TokenKind::SystemVariable) {
            skip();
            item.kind = SelectItem::Kind::SystemVariable;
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
            if (item.name == "LEN") {
                if (!atLiteral() || isWord(peek(), "DEFAULT")) fail();
                item.argument = literal();
            }
            if (!accept(TokenKind::RightParen)) fail();
        } else if (atLiteral()) {
            item.kind = SelectItem::Kind::Constant;
            item.constant = literal();
        } else if (accept(TokenKind::LeftParen)) {
            Nesting nested(*this);
            item = selectExpression();
            if (!accept(TokenKind::RightParen)) fail();
        } else {
            item.kind = SelectItem::Kind::Column;
            item.column = objectName();
        }
        return item;
    }

    SelectStatement select() {
        SelectStatement s = selectPart();
        while (accept("UNION")) {
            expect("ALL");  // UNION without ALL sorts and removes duplicates: not served
            expect("SELECT");
            s.unionAll.push_back(selectPart());
        }
        return s;
    }

    SelectStatement selectPart() {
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

    Condition condition() {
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

    ExecStatement exec() {
        const Token& t = peek();
        if (t.kind == TokenKind::Variable)
            throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(t.text, t.line));
        return execBody();
    }

    ExecStatement execBody() {
        ExecStatement s;
        s.procedure = objectName();
        if (!atArgument()) return s;
        do s.arguments.push_back(argument());
        while (accept(TokenKind::Comma));
        return s;
    }

    bool atArgument() {
        const Token& t = peek();
        return atLiteral() || t.kind == TokenKind::Variable || t.kind == TokenKind::QuotedIdentifier ||
               isWord(t, "DEFAULT") || (t.kind == TokenKind::Identifier && !isReserved(t));
    }

    Argument argument() {
        Argument a;
        const Token& t = peek();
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

    TransactionStatement begin() {
        if (!isWord(peek(1), "TRAN") && !isWord(peek(1), "TRANSACTION")) fail(peek(1));
        skip(2);
        return {TransactionStatement::Action::Begin, std::nullopt, transactionName()};
    }

    TransactionStatement finish(TransactionStatement::Action action) {
        std::string name;
        if (accept("TRAN") || accept("TRANSACTION")) name = transactionName();
        else accept("WORK");
        return {action, std::nullopt, name};
    }

    // SAVE TRAN[SACTION] name: the name is required.
    TransactionStatement save() {
        if (!accept("TRAN") && !accept("TRANSACTION")) fail();
        std::string name = transactionName();
        if (name.empty()) fail();
        return {TransactionStatement::Action::Save, std::nullopt, name};
    }

    std::string transactionName() {
        const Token& t = peek();
        if (t.kind != TokenKind::QuotedIdentifier && (t.kind != TokenKind::Identifier || isReserved(t))) return {};
        skip();
        return t.text;
    }

    // IF on @@TRANCOUNT or XACT_STATE(): what drivers send to close a session or to open a save
    // point (jTDS: IF @@TRANCOUNT=0 BEGIN TRAN SAVE TRAN jtds00001) and what CATCH blocks write.
    // A lone COMMIT or ROLLBACK after it is that statement under a guard.
    template <typename Form>
    typename Form::Node ifStatement(Form& form, const Token& start, std::size_t locals) {
        Nesting nested(*this);
        const TransactionGuard guard = tranCountCondition();
        if (isWord(peek(), "COMMIT") || isWord(peek(), "ROLLBACK")) {
            const Token word{peek().kind, {}, peek().line, peek().offset};
            const bool commit = isWord(peek(), "COMMIT");
            skip();
            TransactionStatement s =
                finish(commit ? TransactionStatement::Action::Commit : TransactionStatement::Action::Rollback);
            const LeafSpan alone = spanFrom(word, locals_.size(), false);
            if (!accept("ELSE")) {
                s.guard = guard;
                return form.leaf(Statement{s, start.line}, spanFrom(start, locals, false));
            }
            typename Form::Block then;
            then.push_back(form.leaf(Statement{s, word.line}, alone));
            return form.branches(guard, std::move(then), branch(form), start.line);
        }
        typename Form::Block then = branch(form);
        typename Form::Block otherwise;
        if (accept("ELSE")) otherwise = branch(form);
        return form.branches(guard, std::move(then), std::move(otherwise), start.line);
    }

    // One statement, or BEGIN ... END (BEGIN TRAN and BEGIN TRY being statements of their own).
    template <typename Form>
    typename Form::Block branch(Form& form) {
        while (accept(TokenKind::Semicolon)) {
        }
        const bool block = isWord(peek(), "BEGIN") && !isWord(peek(1), "TRAN") && !isWord(peek(1), "TRANSACTION") &&
                           !isWord(peek(1), "TRY") && !isWord(peek(1), "DISTRIBUTED");
        typename Form::Block out;
        if (!block) {
            if (peek().kind == TokenKind::End || isWord(peek(), "ELSE") || isWord(peek(), "END")) fail();
            out.push_back(statement(form, false));
            return out;
        }
        skip();
        for (;;) {
            if (accept(TokenKind::Semicolon)) continue;
            if (isWord(peek(), "END") && !isWord(peek(1), "TRY") && !isWord(peek(1), "CATCH")) {
                skip();
                return out;
            }
            if (peek().kind == TokenKind::End) fail();
            out.push_back(statement(form, false));
        }
    }

    TransactionGuard tranCountCondition() {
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
        if (op.text != "=" && op.text != "<>" && op.text != "!=" && op.text != "<" && op.text != ">" &&
            op.text != "<=" && op.text != ">=")
            fail(op);
        guard.comparison = op.text;
        bool negative = false;
        if (peek().kind == TokenKind::Minus || peek().kind == TokenKind::Plus)
            negative = take().kind == TokenKind::Minus;
        const Token& number = take();
        if (number.kind != TokenKind::Integer) fail(number);
        const auto value = literalToInt(number.text);
        if (!value) fail(number);
        guard.value = negative ? -std::int64_t{*value} : std::int64_t{*value};
        return guard;
    }

    // BEGIN TRY ... END TRY, then at once BEGIN CATCH ... END CATCH.
    template <typename Form>
    typename Form::Node tryCatch(Form& form, int line) {
        Nesting nested(*this);
        skip(2);
        typename Form::Block tryBlock = block(form, "TRY");
        if (!isWord(peek(), "BEGIN") || !isWord(peek(1), "CATCH")) fail();
        skip(2);
        ++catchDepth_;
        typename Form::Block catchBlock = block(form, "CATCH");
        --catchDepth_;
        return form.tryCatch(std::move(tryBlock), std::move(catchBlock), line);
    }

    // The statements up to END <closing>, which it takes.
    template <typename Form>
    typename Form::Block block(Form& form, std::string_view closing) {
        typename Form::Block out;
        for (;;) {
            if (accept(TokenKind::Semicolon)) continue;
            if (isWord(peek(), "END") && isWord(peek(1), closing)) {
                skip(2);
                return out;
            }
            if (peek().kind == TokenKind::End) fail();
            out.push_back(statement(form, false));
        }
    }

    ThrowStatement throwStatement(const Token& keyword) {
        ThrowStatement s;
        const Token& t = peek();
        if (t.kind == TokenKind::Semicolon || t.kind == TokenKind::End || isWord(t, "END")) {
            if (catchDepth_ == 0)
                throw SqlError(ErrorScope::Compile,
                               errors::make(10704, 15,
                                            "To rethrow an error, a THROW statement must be used inside a CATCH "
                                            "block. Insert the THROW statement inside a CATCH block, or add error "
                                            "parameters to the THROW statement.",
                                            keyword.line));
            return s;
        }
        s.rethrow = false;
        s.number = argumentValue();
        if (!accept(TokenKind::Comma)) fail();
        s.message = argumentValue();
        if (!accept(TokenKind::Comma)) fail();
        s.state = argumentValue();
        return s;
    }

    RaiserrorStatement raiserror() {
        RaiserrorStatement s;
        if (!accept(TokenKind::LeftParen)) fail();
        s.message = argumentValue();
        if (!accept(TokenKind::Comma)) fail();
        s.severity = argumentValue();
        if (!accept(TokenKind::Comma)) fail();
        s.state = argumentValue();
        while (accept(TokenKind::Comma)) s.arguments.push_back(argumentValue());
        if (!accept(TokenKind::RightParen)) fail();
        if (accept("WITH")) {
            do {
                const std::string option = optionWord();
                if (option == "LOG") s.withLog = true;
                else if (option != "NOWAIT" && option != "SETERROR") fail(in_.previous());
            } while (accept(TokenKind::Comma));
        }
        return s;
    }

    // A constant argument of THROW or RAISERROR; variables are never declared here.
    Literal argumentValue() {
        const Token& t = peek();
        if (t.kind == TokenKind::Variable)
            throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(t.text, t.line));
        if (!atLiteral() || isWord(t, "NULL")) fail();
        return literal();
    }

    // Parentheses and TRY blocks nest; a bound keeps a hostile batch from exhausting the stack.
    struct Nesting {
        explicit Nesting(Parser& p) : parser(p) {
            if (++parser.depth_ > kMaxNesting)
                throw SqlError(ErrorScope::Compile,
                               errors::make(191, 15,
                                            "Some part of your SQL statement is nested too deeply. Rewrite the "
                                            "query or break it up into smaller queries.",
                                            parser.peek().line));
        }
        ~Nesting() { --parser.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        Parser& parser;
    };
    static constexpr int kMaxNesting = 128;

    TokenStream& in_;
    const std::vector<std::string>& variables_;
    std::vector<std::string> locals_;  // DECLAREd so far: a name may be used after its DECLARE
    int catchDepth_ = 0;
    int depth_ = 0;
};

}  // namespace

bool isReservedWord(const std::string& word) {
    const std::string u = asciiUpper(word);
    return std::find(kReserved.begin(), kReserved.end(), u) != kReserved.end();
}

Statements parseBatch(const Tokens& tokens, const std::vector<std::string>& variables) {
    TokenStream in(tokens);
    TreeForm tree;
    return Parser(in, variables).batch(tree);
}

BatchOutline outlineBatch(std::string_view sql, bool quotedIdentifier, const std::vector<std::string>& variables,
                          const std::function<void(const Statement&)>& check) {
    // Cut whole first, as parseBatch's tokens are: an unclosed quote or comment anywhere wins
    // over a syntax error before it.
    for (Lexer lexer(sql, quotedIdentifier); lexer.next().kind != TokenKind::End;) {
    }
    TokenStream in(sql, quotedIdentifier);
    Parser parser(in, variables);
    OutlineForm outline{check};
    BatchOutline out;
    out.statements = parser.batch(outline);
    out.locals = parser.locals();
    return out;
}

Statement readStatement(std::string_view sql, bool quotedIdentifier, const LeafSpan& span,
                        const std::vector<std::string>& variables, const std::vector<std::string>& locals) {
    TokenStream in(sql.substr(0, span.end), quotedIdentifier, span.begin, span.line);
    return Parser(in, variables).again(span, locals);
}

}  // namespace sim
