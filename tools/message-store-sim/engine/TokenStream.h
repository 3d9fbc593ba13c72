#pragma once
// The tokens a parser reads: from a list already cut, or lexed from the text as the parser
// goes, keeping only those of the statement being read, so a long batch is never held as tokens.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "Lexer.h"
#include "Token.h"

namespace sim {

class TokenStream {
public:
    explicit TokenStream(const Tokens& tokens);
    // Reads sql from offset from (at line line) to its end.
    TokenStream(std::string_view sql, bool quotedIdentifier, std::size_t from = 0, int line = 1);

    // Past the end, End again and again.
    const Token& peek(std::size_t ahead = 0);
    const Token& take();
    // take(), its text moved out: for a literal, whose text can be long.
    std::string takeText();
    // The token take() returned last.
    const Token& previous() const { return tokens_[pos_ - base_ - 1]; }
    // The text's last token before End (End itself when there is none).
    const Token& lastBeforeEnd();
    // Forgets the tokens before previous(): references to them no longer hold.
    void release();

private:
    void fill(std::size_t count);

    const Tokens* list_ = nullptr;
    std::size_t listNext_ = 0;
    std::string_view sql_;
    bool quotedIdentifier_ = true;
    std::optional<Lexer> lexer_;
    std::deque<Token> tokens_;  // from the absolute index base_
    std::size_t base_ = 0;
    std::size_t pos_ = 0;  // absolute index of the next token
    bool ended_ = false;
    std::size_t lastOffset_ = 0;  // of the last token before End, read again when asked
    int lastLine_ = 1;
    bool anyToken_ = false;
    Token last_;
};

}  // namespace sim
