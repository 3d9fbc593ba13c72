/*
 * Parses T-SQL batches by recursive descent, throwing SqlError at the first token that doesn't
 * fit. The grammar is written once and templated on a form that decides what is built: TreeForm
 * keeps whole statements, while OutlineForm passes each simple one to a callback and keeps only
 * its place in the text. batch() loops over statement(), which hands TRY and IF to functions that
 * call back into it for their bodies, and the rest to simpleStatement(). Declared names and CATCH
 * depth carry over between statements, so these must be read in text order; a span records both,
 * which lets readStatement() rebuild one statement alone.
 */
#include "Parser.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "AsciiCase.h"
#include "Conversions.h"
#include "ParserCore.h"
#include "Probes.h"
#include "ServerErrors.h"
#include "ServerText.h"
#include "TokenStream.h"

namespace sim {
namespace {

// Entries must be upper case, since words are uppercased before the search. The list also marks
// where optional names stop: in COMMIT TRAN SELECT 1, SELECT is reserved, so it starts the next
// statement instead of naming the transaction.
constexpr std::array<std::string_view, 63> kReserved = {
    "ADD",     "ALL",    "ALTER", "AND",      "ANY",         "AS",       "ASC",      "BEGIN",  "BETWEEN",
    "BREAK",   "BY",     "CASE",  "CLOSE",    "COMMIT",      "CONTINUE", "CREATE",   "CURSOR", "DECLARE",
    "DEFAULT", "DELETE", "DESC",  "DISTINCT", "DROP",        "ELSE",     "END",      "EXEC",   "EXECUTE",
    "EXISTS",  "FETCH",  "FROM",  "GOTO",     "GROUP",       "HAVING",   "IF",       "IN",     "INSERT",
    "INTO",    "IS",     "JOIN",  "LIKE",     "NOT",         "NULL",     "OF",       "OFF",    "ON",
    "OR",      "ORDER",  "PRINT", "PROC",     "PROCEDURE",   "RETURN",   "ROLLBACK", "SAVE",   "SELECT",
    "SET",     "TABLE",  "TOP",   "TRAN",     "TRANSACTION", "UNION",    "UPDATE",   "USE",    "WHERE"};

// Options followed by a value instead of ON or OFF. The comparison is exact, so the caller passes
// the name in upper case, as optionWord() returns it.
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
    // The span is of no use here, because the statement itself is kept.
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
    // Held by reference: the callback must outlive the form.
    const std::function<void(const Statement&)>& check;
    // An outline node is either a leaf, with a span and a null pointer, or a compound, with an
    // empty span and a pointer to its two blocks. The check runs before the next statement is
    // parsed, and the statement is gone once this returns.
    Node leaf(const Statement& s, const LeafSpan& span) {
        check(s);
        return {span, nullptr};
    }
    // The leading flag tells the two compounds apart: true for TRY with its CATCH, false for IF
    // with its ELSE. The line is stored in the compound because its span stays empty.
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

}  // namespace

namespace parsing {

template <typename Form>
typename Form::Block Parser::batch(Form& form) {
    typename Form::Block out;
    while (peek().kind != TokenKind::End) {
        if (peek().kind == TokenKind::Semicolon) {
            skip();
            continue;
        }
        // out.empty() is true just for the first real statement, so leading semicolons don't stop
        // a batch from opening with a bare procedure call.
        out.push_back(statement(form, out.empty()));
    }
    return out;
}

Statement Parser::again(const LeafSpan& span, const std::vector<std::string>& locals) {
    locals_.assign(locals.begin(), locals.begin() + span.locals);
    // The depth is only ever tested against zero, so 1 stands for any number of enclosing CATCH
    // blocks.
    catchDepth_ = span.inCatch ? 1 : 0;
    TreeForm tree;
    return statement(tree, span.first);
}

// Call this when the statement's last token has been taken and before the next one is: the end is
// the offset of the token that follows. In USE a; USE b the first span runs from 0 to 5, where the
// semicolon stands.
LeafSpan Parser::spanFrom(const Token& first, std::size_t locals, bool isFirst) {
    return {first.offset, peek().offset, first.line, static_cast<std::uint32_t>(locals), isFirst, catchDepth_ > 0};
}

template <typename Form>
typename Form::Node Parser::statement(Form& form, bool first) {
    in_.release();  // the statements before this one are read
    const Token& t = peek();
    // A copy without the text, since reading a nested statement releases the stream again while
    // this position is still needed for the span and the line.
    const Token start{t.kind, {}, t.line, t.offset};
    // Counted before the statement is read, so that a DECLARE doesn't count its own names.
    const std::size_t locals = locals_.size();
    // BEGIN TRY is only peeked at and tryCatch() takes both words, whereas accept() has already
    // taken IF when ifStatement() starts.
    if (isWord(t, "BEGIN") && isWord(peek(1), "TRY")) return tryCatch(form, start.line);
    if (accept("IF")) return ifStatement(form, start, locals);
    Statement s{simpleStatement(first), start.line};
    return form.leaf(std::move(s), spanFrom(start, locals, first));
}

// Picks the reader by the leading word. Most readers start after their keyword, but setVariable()
// and begin() are chosen by lookahead and take it themselves.
StatementBody Parser::simpleStatement(bool first) {
    const Token& t = peek();
    // A SET on an undeclared variable falls through to set(), which reports the missing
    // declaration instead of a plain syntax error.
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

// Each name is checked against the parameters and all earlier locals, ignoring case, so DECLARE @a
// int, @A int fails on the second.
DeclareStatement Parser::declare() {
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
        // Added only after the initial value is read, so a variable can't be used to initialise
        // itself, though the next one in the same list may refer to it.
        locals_.push_back(name.text);
        s.variables.push_back(std::move(v));
    } while (accept(TokenKind::Comma));
    return s;
}

// Reads SET @n = value or SET @n = LEN(value). For LEN the flag is set and the argument stored as
// the value, leaving the length to be worked out when the statement runs.
SetVariableStatement Parser::setVariable() {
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

// Tries the forms in turn: isolation level, then an option list ending in ON or OFF, then one
// option with a value. The order matters, because an option is only looked up in the value list
// once ON and OFF are ruled out.
SetStatement Parser::set() {
    SetStatement s;
    if (peek().kind == TokenKind::Variable)
        throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(peek().text, peek().line));
    std::string first = optionWord();
    if (first == "TRANSACTION") {
        expect("ISOLATION");
        expect("LEVEL");
        s.form = SetStatement::Form::Isolation;
        s.options = {first};
        // The level's words are checked but not stored; the result holds just TRANSACTION as its
        // option.
        if (accept("READ")) {
            if (!accept("UNCOMMITTED") && !accept("COMMITTED")) fail();
        } else if (accept("REPEATABLE")) {
            expect("READ");
        } else if (!accept("SNAPSHOT") && !accept("SERIALIZABLE")) {
            fail();
        }
        return s;
    }
    // STATISTICS and its second word become one option, such as STATISTICS IO.
    if (first == "STATISTICS") first += " " + optionWord();
    s.options.push_back(first);
    if (peek().kind == TokenKind::Comma) {
        while (accept(TokenKind::Comma)) s.options.push_back(optionWord());
        // A comma list can only be switched, as in SET ANSI_NULLS, ANSI_PADDING ON; a value after
        // it is a syntax error.
        if (!isWord(peek(), "ON") && !isWord(peek(), "OFF")) fail();
    }
    if (isWord(peek(), "ON") || isWord(peek(), "OFF")) {
        s.form = SetStatement::Form::Toggle;
        s.on = isWord(take(), "ON");
        return s;
    }
    // The last option word taken, kept as written for the error message, whereas first is in upper
    // case.
    const Token& optionToken = in_.previous();
    if (!isValueOption(first))
        throw SqlError(ErrorScope::Compile, errors::unknownSetOption(optionToken.text, optionToken.line));
    s.form = SetStatement::Form::Value;
    s.valueLine = peek().line;
    if (first == "IDENTITY_INSERT") fail();  // needs a table name and ON/OFF
    const Token& v = peek();
    if (v.kind == TokenKind::Variable) throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(v.text, v.line));
    // Bare words, quoted names and binary constants are all stored as Word. Numbers, strings and
    // NULL go through literal(), which also joins a sign to its number: LOCK_TIMEOUT -1 gives the
    // text -1.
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

// A reserved word is accepted as the database name only when quoted.
UseStatement Parser::use() {
    const Token& t = peek();
    if (t.kind != TokenKind::QuotedIdentifier && !(t.kind == TokenKind::Identifier && !isReserved(t))) fail();
    skip();
    return {t.text};
}

ExecStatement Parser::exec() {
    const Token& t = peek();
    if (t.kind == TokenKind::Variable) throw SqlError(ErrorScope::Compile, errors::mustDeclareVariable(t.text, t.line));
    return execBody();
}

// Shared by EXEC and the bare call that may open a batch. Without arguments the list stays empty;
// after a comma another argument is required, so a trailing comma fails in argument().
ExecStatement Parser::execBody() {
    ExecStatement s;
    s.procedure = objectName();
    if (!atArgument()) return s;
    do s.arguments.push_back(argument());
    while (accept(TokenKind::Comma));
    return s;
}

TransactionStatement Parser::begin() {
    // BEGIN TRY was dealt with in statement() and BEGIN ... END bodies in branch(), so here only a
    // transaction can follow, and the error names the word after BEGIN.
    if (!isWord(peek(1), "TRAN") && !isWord(peek(1), "TRANSACTION")) fail(peek(1));
    skip(2);
    return {TransactionStatement::Action::Begin, std::nullopt, transactionName()};
}

// The caller has already taken COMMIT or ROLLBACK. A name is read only after TRAN or TRANSACTION;
// WORK is optional and leaves it empty. The guard starts out empty, and ifStatement() fills it in.
TransactionStatement Parser::finish(TransactionStatement::Action action) {
    std::string name;
    if (accept("TRAN") || accept("TRANSACTION")) name = transactionName();
    else accept("WORK");
    return {action, std::nullopt, name};
}

TransactionStatement Parser::save() {
    if (!accept("TRAN") && !accept("TRANSACTION")) fail();
    std::string name = transactionName();
    if (name.empty()) fail();
    return {TransactionStatement::Action::Save, std::nullopt, name};
}

// Returns an empty string and takes nothing when no name follows. In BEGIN TRAN SAVE TRAN x, SAVE
// is reserved, so the first transaction has no name and SAVE starts a statement of its own.
std::string Parser::transactionName() {
    const Token& t = peek();
    if (t.kind != TokenKind::QuotedIdentifier && (t.kind != TokenKind::Identifier || isReserved(t))) return {};
    skip();
    return t.text;
}

template <typename Form>
typename Form::Node Parser::ifStatement(Form& form, const Token& start, std::size_t locals) {
    Nesting nested(*this);
    const TransactionGuard guard = tranCountCondition();
    if (isWord(peek(), "COMMIT") || isWord(peek(), "ROLLBACK")) {
        const Token word{peek().kind, {}, peek().line, peek().offset};
        const bool commit = isWord(peek(), "COMMIT");
        skip();
        TransactionStatement s =
            finish(commit ? TransactionStatement::Action::Commit : TransactionStatement::Action::Rollback);
        // Measured before ELSE is looked for, so it covers the COMMIT or ROLLBACK alone and ends
        // where ELSE begins.
        const LeafSpan alone = spanFrom(word, locals_.size(), false);
        // Without ELSE the whole IF becomes one leaf, its span starting at IF, so that reading it
        // again finds the condition and sets the guard anew. With ELSE the condition moves to the
        // compound and the inner statement stays unguarded.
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

template <typename Form>
typename Form::Block Parser::branch(Form& form) {
    while (accept(TokenKind::Semicolon)) {
    }
    // BEGIN opens a block unless the next word makes it a statement of its own. DISTRIBUTED is
    // excluded so that begin() rejects it by name.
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
        // END TRY and END CATCH close an enclosing block, never this one. If one turns up before
        // this block's own END, statement() fails on the END.
        if (isWord(peek(), "END") && !isWord(peek(1), "TRY") && !isWord(peek(1), "CATCH")) {
            skip();
            return out;
        }
        if (peek().kind == TokenKind::End) fail();
        out.push_back(statement(form, false));
    }
}

template <typename Form>
typename Form::Node Parser::tryCatch(Form& form, int line) {
    Nesting nested(*this);
    skip(2);
    typename Form::Block tryBlock = block(form, "TRY");
    if (!isWord(peek(), "BEGIN") || !isWord(peek(1), "CATCH")) fail();
    skip(2);
    // Raised for the CATCH body only, so a bare THROW in the TRY part is refused unless an outer
    // CATCH surrounds it.
    ++catchDepth_;
    typename Form::Block catchBlock = block(form, "CATCH");
    --catchDepth_;
    return form.tryCatch(std::move(tryBlock), std::move(catchBlock), line);
}

// closing must be in upper case, because isWord() uppercases only the token. An END followed by
// any other word isn't taken and fails in statement().
template <typename Form>
typename Form::Block Parser::block(Form& form, std::string_view closing) {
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

ThrowStatement Parser::throwStatement(const Token& keyword) {
    ThrowStatement s;
    const Token& t = peek();
    // A bare THROW ends at a semicolon, END or the end of input. The last also matters to
    // readStatement(), whose text is cut right after the statement.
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

// Message, severity and state are required, and any further values are kept in order as arguments.
// Of the WITH options only LOG is recorded; NOWAIT and SETERROR are accepted and dropped.
RaiserrorStatement Parser::raiserror() {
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
            // optionWord() has already taken the word, so a bad option is reported through
            // previous() and not the token after it.
            if (option == "LOG") s.withLog = true;
            else if (option != "NOWAIT" && option != "SETERROR") fail(in_.previous());
        } while (accept(TokenKind::Comma));
    }
    return s;
}

}  // namespace parsing

using parsing::Parser;

bool isReservedWord(const std::string& word) {
    const std::string u = asciiUpper(word);
    return std::find(kReserved.begin(), kReserved.end(), u) != kReserved.end();
}

Statements parseBatch(const Tokens& tokens, const std::vector<std::string>& variables) {
    TokenStream in(tokens);
    TreeForm tree;
    return Parser(in, variables).batch(tree);
}

// check sees the simple statements in text order while parsing goes on, so it may already have run
// for the early ones when a later syntax error throws. The returned locals list every declared
// name, and the spans' counts index into it.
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

// Needs the same text, quoting mode and variables the outline was made with, and the outline's
// locals. The text is cut at the end only, so span.begin still points at the right place and
// parsing stops where the statement did.
Statement readStatement(std::string_view sql, bool quotedIdentifier, const LeafSpan& span,
                        const std::vector<std::string>& variables, const std::vector<std::string>& locals) {
    TokenStream in(sql.substr(0, span.end), quotedIdentifier, span.begin, span.line);
    return Parser(in, variables).again(span, locals);
}

}  // namespace sim
