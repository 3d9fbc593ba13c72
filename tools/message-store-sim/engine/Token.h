#pragma once
// The lexical units of the T-SQL that clients send.
#include <cstddef>
#include <string>
#include <vector>

namespace sim {

enum class TokenKind {
    Identifier,        // plain word, keywords included
    QuotedIdentifier,  // [name] or "name"
    String,            // 'text'
    NString,           // N'text'
    Integer,           // digits, without sign
    Decimal,           // digits with a point or an exponent
    Binary,            // 0x...
    Variable,          // @name
    SystemVariable,    // @@name
    Semicolon,
    Comma,
    LeftParen,
    RightParen,
    Equals,
    Star,
    Dot,
    Plus,
    Minus,
    Operator,  // < > <= >= <> != and other symbols
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // identifier name without brackets, literal value without quotes, symbol
    int line = 1;
    std::size_t offset = 0;  // where it starts in the batch's text
};

using Tokens = std::vector<Token>;

}  // namespace sim
