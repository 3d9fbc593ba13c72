// Any batch text either parses or fails with SQL Server's compile messages; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <string_view>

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
    return 0;
}
