#pragma once
// Reads a batch's text one token at a time, from any point of it.
#include <cstddef>
#include <string>
#include <string_view>

#include "Token.h"

namespace sim {

class Lexer {
public:
    // from, line: where reading starts (a token's offset and line), the start of the text by default.
    Lexer(std::string_view sql, bool quotedIdentifier, std::size_t from = 0, int line = 1)
        : sql_(sql), quotedIdentifier_(quotedIdentifier), pos_(from), line_(line) {}

    // The next token, End at the end of the text. An unclosed quote, bracket or comment
    // throws SqlError with SQL Server's messages.
    Token next();

private:
    char peek(std::size_t ahead = 0) const;

    void advance(std::size_t n = 1);

    void skipBlanksAndComments();

    // Block comments nest in T-SQL.
    void skipBlockComment();

    Token make(TokenKind kind, int line, std::string text) const;

    // A token whose text is what was written, from start up to here.
    Token spelled(TokenKind kind, std::size_t start, int line) const;

    // Reads up to the closing delimiter; a doubled one stands for itself.
    std::string delimited(char close, int line);

    Token token();

    Token number(std::size_t start, int line);

    Token symbol(std::size_t start, int line);

    std::string_view sql_;
    bool quotedIdentifier_;
    std::size_t pos_;
    int line_;
};

}  // namespace sim
