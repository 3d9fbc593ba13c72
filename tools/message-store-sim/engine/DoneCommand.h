/*
 * Maps a parsed statement to its command number by visiting the variant in its body, looking
 * further only into a transaction's action.
 */
#pragma once
// The CurCmd a DONE token carries for each kind of statement, as SQL Server numbers them.
#include <cstdint>
#include <variant>

#include "Ast.h"
#include "sim/Reply.h"

namespace sim {

inline std::uint16_t commandOf(const Statement& statement) {
    // There is one overload for each alternative of the body and no catch-all, so a statement type
    // added to the variant does not compile until its number is chosen here.
    struct Visitor {
        std::uint16_t operator()(const ThrowStatement&) const { return 0; }
        std::uint16_t operator()(const RaiserrorStatement&) const { return 0; }
        std::uint16_t operator()(const TryCatchStatement&) const { return 0; }
        // An IF reports 0 whatever its branches hold; a branch statement has a number of its own
        // when passed in itself.
        std::uint16_t operator()(const IfStatement&) const { return 0; }
        std::uint16_t operator()(const DeclareStatement&) const { return 0; }
        std::uint16_t operator()(const SetVariableStatement&) const { return 0; }
        std::uint16_t operator()(const SetStatement&) const { return done_command::kSet; }
        std::uint16_t operator()(const UseStatement&) const { return done_command::kUse; }
        std::uint16_t operator()(const SelectStatement&) const { return done_command::kSelect; }
        std::uint16_t operator()(const ExecStatement&) const { return done_command::kExecute; }
        std::uint16_t operator()(const TransactionStatement& t) const {
            switch (t.action) {
                case TransactionStatement::Action::Begin: return done_command::kBeginTran;
                case TransactionStatement::Action::Commit: return done_command::kCommitTran;
                case TransactionStatement::Action::Save: return 0;
                // Leaves the switch for the return below it, so that the function returns a value
                // on every path.
                case TransactionStatement::Action::Rollback: break;
            }
            return done_command::kRollbackTran;
        }
    };
    return std::visit(Visitor{}, statement.body);
}

}  // namespace sim
