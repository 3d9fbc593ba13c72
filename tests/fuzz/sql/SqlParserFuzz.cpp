// Any batch text either parses or fails with SQL Server's compile messages; nothing else escapes.
// The same text is also read as sp_executesql's parameter declarations, and parsed and bound
// with parameters in scope.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Parameters.h"
#include "Parser.h"
#include "SetOptions.h"
#include "Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    for (bool quoted : {true, false}) {
        try {
            const auto statements = sim::parseBatch(sim::tokenize(sql, quoted));
            sim::SessionOptions options;
            for (const auto& s : statements) {
                if (const auto* set = std::get_if<sim::SetStatement>(&s.body)) {
                    try {
                        sim::applySet(options, *set, s.line);
                    } catch (const sim::SqlError&) {
                    }
                }
            }
        } catch (const sim::SqlError& e) {
            if (e.messages.empty()) __builtin_trap();
        }
    }
    try {
        sim::parseDeclarations(sql);
    } catch (const sim::SqlError& e) {
        if (e.messages.empty()) __builtin_trap();
    }
    try {
        auto statements = sim::parseBatch(sim::tokenize(sql), {"@P1", "@p2"});
        sim::bindVariables(statements, {{"@P1", sim::Literal(sim::Literal::Kind::Integer, "1")},
                                        {"@P2", sim::Literal(sim::Literal::Kind::NString, "x")}});
        for (const auto& s : statements)
            if (const auto* select = std::get_if<sim::SelectStatement>(&s.body))
                for (const auto& c : select->where)
                    if (c.value.kind == sim::Literal::Kind::Variable) __builtin_trap();  // left unbound
    } catch (const sim::SqlError& e) {
        if (e.messages.empty()) __builtin_trap();
    }
    return 0;
}
