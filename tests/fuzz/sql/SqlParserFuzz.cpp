// Any batch text either parses or fails with SQL Server's compile messages; nothing else escapes.
// Its outline fails exactly when the whole parse does, with the same messages, and every simple
// statement of it reads again. The same text is also read as sp_executesql's parameter
// declarations, and parsed and bound with parameters in scope.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Parameters.h"
#include "Parser.h"
#include "SetOptions.h"
#include "Tokenizer.h"

namespace {

// Gives nullopt when the read succeeds and the message numbers, in order, when it throws SqlError,
// so success stays distinct from a failure with no messages. Other exception types pass through
// and end the run as a finding.
std::optional<std::vector<std::int32_t>> numbersOf(const auto& read) {
    try {
        read();
        return std::nullopt;
    } catch (const sim::SqlError& e) {
        std::vector<std::int32_t> numbers;
        for (const auto& m : e.messages) numbers.push_back(m.number);
        return numbers;
    }
}

// Counts only the leaves: an IF or TRY/CATCH adds nothing itself, just what its two branches hold.
// An IF with two statements in one branch and one in the other counts as 3.
std::size_t simpleStatements(const sim::Statements& statements) {
    std::size_t n = 0;
    for (const auto& s : statements) {
        if (const auto* block = std::get_if<sim::TryCatchStatement>(&s.body))
            n += simpleStatements(block->tryBlock) + simpleStatements(block->catchBlock);
        else if (const auto* branches = std::get_if<sim::IfStatement>(&s.body))
            n += simpleStatements(branches->then) + simpleStatements(branches->otherwise);
        else ++n;
    }
    return n;
}

// Walks the outline the way simpleStatements walks the parse, so the two counts can be compared.
// It is called outside any try block, so a leaf that fails to read throws out of the fuzz target
// and is reported as a crash.
std::size_t readAgain(std::string_view sql, bool quoted, const sim::Outline& outline,
                      const std::vector<std::string>& locals) {
    std::size_t n = 0;
    for (const auto& s : outline) {
        if (s.compound) {
            n += readAgain(sql, quoted, s.compound->first, locals) + readAgain(sql, quoted, s.compound->second, locals);
            continue;
        }
        (void)sim::readStatement(sql, quoted, s.leaf, {}, locals);  // throws if it does not read
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    // Quoted identifiers on and off change how the text is split into tokens, so both settings are
    // tried, with fresh results on each pass.
    for (bool quoted : {true, false}) {
        sim::Statements whole;
        sim::BatchOutline outline;
        const auto wholeFailed = numbersOf([&] { whole = sim::parseBatch(sim::tokenize(sql, quoted)); });
        const auto outlineFailed =
            numbersOf([&] { outline = sim::outlineBatch(sql, quoted, {}, [](const sim::Statement&) {}); });
        // Compares two optionals: both must succeed, or both must fail with the same numbers in
        // the same order.
        if (wholeFailed != outlineFailed) __builtin_trap();
        // Equal outcomes were established just above, so a successful parse means the outline is
        // complete too and may be read.
        if (!wholeFailed && readAgain(sql, quoted, outline.statements, outline.locals) != simpleStatements(whole))
            __builtin_trap();
    }
    for (bool quoted : {true, false}) {
        try {
            const auto statements = sim::parseBatch(sim::tokenize(sql, quoted));
            sim::SessionOptions options;
            // The options carry over from one SET to the next, as in a session. A rejected SET is
            // caught inside the loop so that the ones after it are still applied.
            for (const auto& s : statements) {
                if (const auto* set = std::get_if<sim::SetStatement>(&s.body)) {
                    try {
                        sim::applySet(options, *set, s.line);
                    } catch (const sim::SqlError&) {
                    }
                }
            }
        } catch (const sim::SqlError& e) {
            // An SqlError without messages would leave nothing to report, so it counts as a
            // failure.
            if (e.messages.empty()) __builtin_trap();
        }
    }
    try {
        sim::parseDeclarations(sql);
    } catch (const sim::SqlError& e) {
        if (e.messages.empty()) __builtin_trap();
    }
    try {
        // The second name is declared as @p2 but bound as @P2, so a lookup that minded case would
        // leave a variable unbound and trip the check below.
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
    // libFuzzer expects 0 from an ordinary run; findings are signalled by a trap or an escaping
    // exception instead.
    return 0;
}
