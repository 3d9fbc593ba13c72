#include "batch/Record.h"

#include "common/Trim.h"

#include <array>

namespace batch {

Record SplitRecipientLine(std::string_view line) {
    const std::string_view text = common::trimmed(line);
    std::array<std::string, 6> fields;
    std::string accumulator;
    std::size_t index = 0;
    auto closeField = [&] {
        if (index < fields.size()) fields[index] = std::move(accumulator);
        ++index;
        accumulator.clear();
    };
    for (char c : text) {
        if (c == ';') {
            closeField();
        } else {
            accumulator += c;
        }
    }
    // A missing final ';' is supplied, so the last field is never lost.
    if (text.empty() || text.back() != ';') closeField();
    return Record{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                  std::move(fields[3]), std::move(fields[4]), std::move(fields[5])};
}

}  // namespace batch
