/*
 * Drains one Lexer into a list; the End token is stored too, and stops the loop.
 */
#include "Tokenizer.h"

#include "Lexer.h"

namespace sim {

Tokens tokenize(std::string_view sql, bool quotedIdentifier) {
    Lexer lexer(sql, quotedIdentifier);
    Tokens tokens;
    for (;;) {
        tokens.push_back(lexer.next());
        if (tokens.back().kind == TokenKind::End) return tokens;
    }
}

}  // namespace sim
