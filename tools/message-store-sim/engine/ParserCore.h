#pragma once
// The T-SQL parser's state and its rules, shared by the statements' file (Parser.cpp) and the
// expressions' (ParserExpressions.cpp). Internal to the engine.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "AsciiCase.h"
#include "Ast.h"
#include "Outline.h"
#include "Parser.h"
#include "ServerErrors.h"
#include "TokenStream.h"

namespace sim::parsing {

class Parser {
public:
    Parser(TokenStream& in, const std::vector<std::string>& variables) : in_(in), variables_(variables) {}

    template <typename Form>
    typename Form::Block batch(Form& form);

    // One statement as it reads again from its span, in the context the outline noted.
    Statement again(const LeafSpan& span, const std::vector<std::string>& locals);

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
    [[noreturn]] void fail(const Token& at);
    [[noreturn]] void fail() { fail(peek()); }

    void expect(std::string_view word);

    LeafSpan spanFrom(const Token& first, std::size_t locals, bool isFirst);

    template <typename Form>
    typename Form::Node statement(Form& form, bool first);

    StatementBody simpleStatement(bool first);

    DeclareStatement declare();

    // A type name with its length or precision, as its words are written: varchar(10), int.
    std::string typeText();

    SetVariableStatement setVariable();

    std::string optionWord();

    SetStatement set();

    UseStatement use();

    bool atLiteral();

    Literal literal();

    ObjectName objectName();

    std::optional<std::string> alias();

    SelectItem selectItem();

    SelectItem selectExpression();

    SelectStatement select();

    SelectStatement selectPart();

    Condition condition();

    ExecStatement exec();

    ExecStatement execBody();

    bool atArgument();

    Argument argument();

    TransactionStatement begin();

    TransactionStatement finish(TransactionStatement::Action action);

    // SAVE TRAN[SACTION] name: the name is required.
    TransactionStatement save();

    std::string transactionName();

    // IF on @@TRANCOUNT or XACT_STATE(): what drivers send to close a session or to open a save
    // point (jTDS: IF @@TRANCOUNT=0 BEGIN TRAN SAVE TRAN jtds00001) and what CATCH blocks write.
    // A lone COMMIT or ROLLBACK after it is that statement under a guard.
    template <typename Form>
    typename Form::Node ifStatement(Form& form, const Token& start, std::size_t locals);

    // One statement, or BEGIN ... END (BEGIN TRAN and BEGIN TRY being statements of their own).
    template <typename Form>
    typename Form::Block branch(Form& form);

    TransactionGuard tranCountCondition();

    // BEGIN TRY ... END TRY, then at once BEGIN CATCH ... END CATCH.
    template <typename Form>
    typename Form::Node tryCatch(Form& form, int line);

    // The statements up to END <closing>, which it takes.
    template <typename Form>
    typename Form::Block block(Form& form, std::string_view closing);

    ThrowStatement throwStatement(const Token& keyword);

    RaiserrorStatement raiserror();

    // A constant argument of THROW or RAISERROR; variables are never declared here.
    Literal argumentValue();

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

}  // namespace sim::parsing
