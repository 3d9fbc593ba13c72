/*
 * Cuts a batch of SQL into tokens, one for each call of next(), until it yields End. Blanks and
 * comments are skipped first, then the character at pos_ and at most a few after it choose the
 * kind of token. The scanning helpers move through advance(), which keeps the line number in step
 * with the position. Quoted forms return their unescaped content, the others their exact spelling.
 * An unclosed comment or quote throws a compile error.
 */
#include "Lexer.h"

#include "ServerErrors.h"
#include "SqlError.h"

namespace sim {
namespace {

bool isIdentifierStart(unsigned char c) {
    // Bytes from 0x80 up count as letters, which keeps multi-byte UTF-8 characters whole. The
    // parameter is unsigned for this test, as a plain char may be negative.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c >= 0x80;
}

bool isIdentifierPart(unsigned char c) {
    return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == '@' || c == '$';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Token Lexer::next() {
    skipBlanksAndComments();
    // Taken after the skipping, so the offset points at the token itself and not at the blanks
    // before it.
    const std::size_t start = pos_;
    Token t = pos_ >= sql_.size() ? make(TokenKind::End, line_, {}) : token();
    t.offset = start;
    return t;
}

char Lexer::peek(std::size_t ahead) const {
    // Past the end this gives a NUL, which belongs to no character class, so lookahead needs no
    // bounds check of its own. Loops that accept arbitrary characters must test pos_ instead.
    return pos_ + ahead < sql_.size() ? sql_[pos_ + ahead] : '\0';
}

void Lexer::advance(std::size_t n) {
    for (std::size_t i = 0; i < n && pos_ < sql_.size(); ++i)
        if (sql_[pos_++] == '\n') ++line_;
}

void Lexer::skipBlanksAndComments() {
    for (;;) {
        const char c = peek();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            advance();
        } else if (c == '-' && peek(1) == '-') {
            while (pos_ < sql_.size() && peek() != '\n' && peek() != '\r') advance();
        } else if (c == '/' && peek(1) == '*') {
            skipBlockComment();
        } else {
            return;
        }
    }
}

void Lexer::skipBlockComment() {
    const int startLine = line_;
    int depth = 0;
    do {
        if (pos_ >= sql_.size()) throw SqlError(ErrorScope::Compile, errors::missingEndComment(startLine));
        if (peek() == '/' && peek(1) == '*') {
            ++depth;
            advance(2);
        } else if (peek() == '*' && peek(1) == '/') {
            --depth;
            advance(2);
        } else {
            advance();
        }
    } while (depth > 0);
}

Token Lexer::make(TokenKind kind, int line, std::string text) const {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.line = line;
    return t;
}

Token Lexer::spelled(TokenKind kind, std::size_t start, int line) const {
    return make(kind, line, std::string(sql_.substr(start, pos_ - start)));
}

// Expects the opening mark to be consumed already. A doubled closing mark stands for one in the
// text, and a single one ends it; in brackets only the right one doubles.
std::string Lexer::delimited(char close, int line) {
    std::string text;
    // Sized first: a literal may be most of a batch of hundreds of megabytes.
    std::size_t length = 0;
    for (std::size_t at = pos_; at < sql_.size(); ++at, ++length) {
        if (sql_[at] != close) continue;
        if (at + 1 >= sql_.size() || sql_[at + 1] != close) break;
        // Steps over the second of a doubled pair so that it counts once: the content it''s gives
        // a length of 4.
        ++at;
    }
    text.reserve(length);
    for (;;) {
        if (pos_ >= sql_.size()) {
            // The first error carries the line where the input ran out, the second the line where
            // the quote opened; both show the text gathered so far.
            throw SqlError(ErrorScope::Compile,
                           {errors::unclosedQuote(text, line_), errors::incorrectSyntax(text, line)});
        }
        const char c = peek();
        if (c == close) {
            if (peek(1) == close) {
                text += close;
                advance(2);
                continue;
            }
            advance();
            return text;
        }
        text += c;
        advance();
    }
}

Token Lexer::token() {
    const std::size_t start = pos_;
    // Kept from the start because a quoted text may span lines, and the token is reported where it
    // begins.
    const int line = line_;
    const char c = peek();
    // Tested ahead of identifiers, or the N would become a name of its own followed by a plain
    // string.
    if ((c == 'N' || c == 'n') && peek(1) == '\'') {
        advance(2);
        auto text = delimited('\'', line);
        return make(TokenKind::NString, line, std::move(text));
    }
    if (c == '\'') {
        advance();
        auto text = delimited('\'', line);
        return make(TokenKind::String, line, std::move(text));
    }
    if (c == '[') {
        advance();
        auto text = delimited(']', line);
        return make(TokenKind::QuotedIdentifier, line, std::move(text));
    }
    if (c == '"') {
        advance();
        auto text = delimited('"', line);
        // Double quotes mean a name or a string depending on the lexer's setting.
        return make(quotedIdentifier_ ? TokenKind::QuotedIdentifier : TokenKind::String, line, std::move(text));
    }
    // Must come before numbers, or 0x1F would split into 0 and the name x1F. A bare 0x is accepted
    // as a binary with no digits.
    if (c == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
        advance(2);
        while (isHexDigit(peek())) advance();
        return spelled(TokenKind::Binary, start, line);
    }
    // A dot starts a number only with a digit behind it, so .5 is a decimal while the dot in dbo.t
    // is left to symbol().
    if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return number(start, line);
    if (c == '@') {
        const bool system = peek(1) == '@';
        advance(system ? 2 : 1);
        while (isIdentifierPart(static_cast<unsigned char>(peek()))) advance();
        return spelled(system ? TokenKind::SystemVariable : TokenKind::Variable, start, line);
    }
    if (isIdentifierStart(static_cast<unsigned char>(c))) {
        while (isIdentifierPart(static_cast<unsigned char>(peek()))) advance();
        return spelled(TokenKind::Identifier, start, line);
    }
    return symbol(start, line);
}

Token Lexer::number(std::size_t start, int line) {
    bool decimal = false;
    while (isDigit(peek())) advance();
    if (peek() == '.') {
        decimal = true;
        advance();
        while (isDigit(peek())) advance();
    }
    // An exponent counts only when a digit follows, directly or after a sign. 1e5 is a single
    // decimal, but in 1e the letter is left for the next token.
    if ((peek() == 'e' || peek() == 'E') &&
        (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
        decimal = true;
        // Takes the e and either the sign or the first digit; the loop reads whatever digits
        // remain.
        advance(2);
        while (isDigit(peek())) advance();
    }
    return spelled(decimal ? TokenKind::Decimal : TokenKind::Integer, start, line);
}

Token Lexer::symbol(std::size_t start, int line) {
    const char c = peek();
    advance();
    // Characters without a kind of their own stay operators, told apart by their spelling.
    TokenKind kind = TokenKind::Operator;
    switch (c) {
        case ';': kind = TokenKind::Semicolon; break;
        case ',': kind = TokenKind::Comma; break;
        case '(': kind = TokenKind::LeftParen; break;
        case ')': kind = TokenKind::RightParen; break;
        case '=': kind = TokenKind::Equals; break;
        case '*': kind = TokenKind::Star; break;
        case '.': kind = TokenKind::Dot; break;
        case '+': kind = TokenKind::Plus; break;
        case '-': kind = TokenKind::Minus; break;
        case '<':
            // Takes the second character of <= or <> so that the pair is one operator.
            if (peek() == '=' || peek() == '>') advance();
            break;
        case '>':
        case '!':
            if (peek() == '=') advance();
            break;
        default:
            // One character, whole: a stray UTF-8 lead byte cannot start an identifier here.
            break;
    }
    return spelled(kind, start, line);
}

}  // namespace sim
