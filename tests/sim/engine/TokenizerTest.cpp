/*
 * Feeds SQL text to tokenize() and compares kind, text and line number of what comes back.
 * Well-formed input is listed in a table of cases, and a separate table holds texts that must end
 * in a SqlError. Token text is the decoded value: delimiters are gone and doubled quotes or
 * brackets are single, while numbers and variables keep their spelling. Blanks and comments yield
 * no token, and a successful result ends with an End token, which the tables leave out and the
 * size checks add back.
 */
#include <gtest/gtest.h>

#include "Tokenizer.h"

namespace sim {
namespace {

using K = TokenKind;

struct Expected {
    K kind;
    std::string text;
};

struct TokenCase {
    const char* name;
    std::string sql;
    std::vector<Expected> tokens;  // End left out
};

TEST(Tokenizer, CutsWhatClientsSend) {
    // Some rows mark borders between rules. The N prefix counts only when it touches the quote:
    // N'x' is one NString, N 'x' is a word and a String. "''''" is an opening quote, one doubled
    // quote and a closing quote, hence a single '. A lone CR ends a line comment, so "1 -- two\r3"
    // still yields the 3. A sign is never part of a number: -12 gives Minus and 12. An exponent
    // makes a Decimal even without a point.
    const std::vector<TokenCase> cases = {
        {"doubled quote", "'O''Brien'", {{K::String, "O'Brien"}}},
        {"only a doubled quote", "''''", {{K::String, "'"}}},
        {"empty literal", "''", {{K::String, ""}}},
        {"unicode literal", "N'ação'", {{K::NString, "ação"}}},
        {"lower-case n prefix", "n'x'", {{K::NString, "x"}}},
        {"N apart from quote is a word", "N 'x'", {{K::Identifier, "N"}, {K::String, "x"}}},
        {"semicolon inside literal", "'a;b'", {{K::String, "a;b"}}},
        {"bracketed with doubled bracket", "[a]]b]", {{K::QuotedIdentifier, "a]b"}}},
        {"bracketed with blank", "[vexa usuario]", {{K::QuotedIdentifier, "vexa usuario"}}},
        {"double quotes name", "\"nome\"", {{K::QuotedIdentifier, "nome"}}},
        {"dotted name",
         "dbo.[cliente_NewDoc]",
         {{K::Identifier, "dbo"}, {K::Dot, "."}, {K::QuotedIdentifier, "cliente_NewDoc"}}},
        {"line comment to CR", "1 -- two\r3", {{K::Integer, "1"}, {K::Integer, "3"}}},
        {"line comment at end", "1 --", {{K::Integer, "1"}}},
        {"block comment", "1/* x */2", {{K::Integer, "1"}, {K::Integer, "2"}}},
        {"nested block comment", "1 /* a /* b */ c */ 2", {{K::Integer, "1"}, {K::Integer, "2"}}},
        {"comment marks inside literal", "'--/*'", {{K::String, "--/*"}}},
        {"CR separates statements",
         "exec p 1;\rexec p 2;\r",
         {{K::Identifier, "exec"},
          {K::Identifier, "p"},
          {K::Integer, "1"},
          {K::Semicolon, ";"},
          {K::Identifier, "exec"},
          {K::Identifier, "p"},
          {K::Integer, "2"},
          {K::Semicolon, ";"}}},
        {"signed integer", "-12", {{K::Minus, "-"}, {K::Integer, "12"}}},
        {"decimal", "3.25", {{K::Decimal, "3.25"}}},
        {"leading point decimal", ".5", {{K::Decimal, ".5"}}},
        {"exponent", "1e3", {{K::Decimal, "1e3"}}},
        {"binary", "0x1F", {{K::Binary, "0x1F"}}},
        {"variables", "@@TRANCOUNT @x", {{K::SystemVariable, "@@TRANCOUNT"}, {K::Variable, "@x"}}},
        {"operators",
         "= * , ( ) > <> !=",
         {{K::Equals, "="},
          {K::Star, "*"},
          {K::Comma, ","},
          {K::LeftParen, "("},
          {K::RightParen, ")"},
          {K::Operator, ">"},
          {K::Operator, "<>"},
          {K::Operator, "!="}}},
        {"tabs and line feeds", "\tSELECT\n\r\n1", {{K::Identifier, "SELECT"}, {K::Integer, "1"}}},
        {"accented identifier", "ação", {{K::Identifier, "ação"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tokens tokens = tokenize(c.sql);
        // One more than listed, for End. It has to be an ASSERT, since the loop below indexes
        // tokens by the expected count.
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1);
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, c.tokens[i].kind) << "token " << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << "token " << i;
        }
        EXPECT_EQ(tokens.back().kind, K::End);
    }
}

TEST(Tokenizer, QuotedIdentifierOffMakesDoubleQuotesAString) {
    // The second argument switches quoted identifiers off: the same double quotes that give a
    // QuotedIdentifier in the table above now give a String, and "" inside still stands for one
    // quote.
    const Tokens tokens = tokenize("\"a\"\"b\"", false);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, K::String);
    EXPECT_EQ(tokens[0].text, "a\"b");
}

TEST(Tokenizer, CountsLinesByLineFeed) {
    const Tokens tokens = tokenize("a\nb\r\nc");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].line, 1);
    EXPECT_EQ(tokens[1].line, 2);
    EXPECT_EQ(tokens[2].line, 3);
}

struct LexErrorCase {
    std::string sql;
    std::vector<std::int32_t> numbers;
    std::string firstText;
};

TEST(Tokenizer, UnclosedTextsFailAsSqlServerDoes) {
    const std::vector<LexErrorCase> cases = {
        {"select 'abc", {105, 102}, "Unclosed quotation mark after the character string 'abc'."},
        {"select 'it''s", {105, 102}, "Unclosed quotation mark after the character string 'it's'."},
        {"select N'x", {105, 102}, "Unclosed quotation mark after the character string 'x'."},
        {"select [abc", {105, 102}, "Unclosed quotation mark after the character string 'abc'."},
        {"select 1 /* open", {113}, "Missing end comment mark '*/'."},
        {"select 1 /* a /* b */", {113}, "Missing end comment mark '*/'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            tokenize(c.sql);
            // Reached only when tokenize() returns. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "no error";
        } catch (const SqlError& e) {
            // Compile scope: the error belongs to reading the text, before anything in it has run.
            EXPECT_EQ(e.scope, ErrorScope::Compile);
            std::vector<std::int32_t> numbers;
            for (const auto& m : e.messages) numbers.push_back(m.number);
            EXPECT_EQ(numbers, c.numbers);
            EXPECT_EQ(e.messages.front().text, c.firstText);
            EXPECT_EQ(e.messages.front().severity, 15);
        }
    }
}

}  // namespace
}  // namespace sim
