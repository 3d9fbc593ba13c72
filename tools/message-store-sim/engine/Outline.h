#pragma once
// A batch as the parser outlines it: TRY/CATCH and IF with their blocks, and every other
// statement only as the span of text it was read from, so a long batch costs a few words
// a statement, and each statement is read again when it runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Ast.h"

namespace sim {

struct LeafSpan {
    std::size_t begin = 0, end = 0;  // byte offsets in the batch's text
    int line = 1;
    std::uint32_t locals = 0;  // how many of the batch's DECLAREd names come before it
    bool first = false;        // the batch's first statement (a bare procedure call may stand there)
    bool inCatch = false;      // inside a CATCH block (a bare THROW may stand there)
};

struct OutlineCompound;

// A simple statement (compound null) or a compound one.
struct OutlineStatement {
    LeafSpan leaf;
    std::unique_ptr<OutlineCompound> compound;
};

using Outline = std::vector<OutlineStatement>;

struct OutlineCompound {
    bool tryCatch = false;       // else IF
    TransactionGuard condition;  // IF's
    Outline first, second;       // TRY and CATCH, or THEN and ELSE
    int line = 1;
};

struct BatchOutline {
    Outline statements;
    std::vector<std::string> locals;  // the names the batch DECLAREs, in the order written
};

}  // namespace sim
