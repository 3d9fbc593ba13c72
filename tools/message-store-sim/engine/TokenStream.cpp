/*
 * Serves tokens with lookahead, either from a finished list or from a lexer that is run only as
 * far as needed. Tokens are copied or moved into a buffer whose first element has position base_,
 * while pos_ is the next one to take. The position never passes the End token, so reading beyond
 * it keeps returning End.
 */
#include "TokenStream.h"

#include <utility>

namespace sim {

TokenStream::TokenStream(const Tokens& tokens) : list_(&tokens) {}

TokenStream::TokenStream(std::string_view sql, bool quotedIdentifier, std::size_t from, int line)
    : sql_(sql), quotedIdentifier_(quotedIdentifier), lexer_(std::in_place, sql, quotedIdentifier, from, line) {}

void TokenStream::fill(std::size_t count) {
    while (tokens_.size() < count && !ended_) {
        Token t;
        if (list_) {
            t = listNext_ < list_->size() ? (*list_)[listNext_] : Token{};
            ++listNext_;
        } else {
            t = lexer_->next();
        }
        if (t.kind == TokenKind::End) {
            ended_ = true;
        } else {
            lastOffset_ = t.offset;
            lastLine_ = t.line;
            anyToken_ = true;
        }
        tokens_.push_back(std::move(t));
    }
}

const Token& TokenStream::peek(std::size_t ahead) {
    // With base_ 2 and pos_ 3, looking one ahead needs three buffered tokens and reads index 2.
    fill(pos_ - base_ + ahead + 1);
    const std::size_t at = pos_ - base_ + ahead;
    return at < tokens_.size() ? tokens_[at] : tokens_.back();
}

const Token& TokenStream::take() {
    const Token& t = peek();
    if (t.kind != TokenKind::End) ++pos_;
    return t;
}

std::string TokenStream::takeText() {
    peek();
    Token& t = tokens_[pos_ - base_];
    std::string text = std::move(t.text);
    t.text.clear();
    if (t.kind != TokenKind::End) ++pos_;
    return text;
}

const Token& TokenStream::lastBeforeEnd() {
    if (list_) return list_->size() > 1 ? (*list_)[list_->size() - 2] : list_->back();
    while (!ended_) fill(tokens_.size() + 1);
    if (!anyToken_) return tokens_.back();
    // Read again: its text may have been moved out by now.
    last_ = Lexer(sql_, quotedIdentifier_, lastOffset_, lastLine_).next();
    return last_;
}

void TokenStream::release() {
    // The token taken last stays buffered: with base_ 0 and pos_ 3, two are dropped and base_
    // becomes 2.
    while (base_ + 1 < pos_) {
        tokens_.pop_front();
        ++base_;
    }
}

}  // namespace sim
