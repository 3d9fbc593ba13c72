/*
 * Cuts one recipient line into a Record by scanning the trimmed text for semicolons.
 */
#include "batch/Record.h"

#include "common/Trim.h"

#include <array>

namespace batch {

Record SplitRecipientLine(std::string_view line) {
    const std::string_view text = common::trimmed(line);
    std::array<std::string, 6> fields;
    std::size_t index = 0;
    std::size_t from = 0;
    // In "a;b" the loop stores a and the step after it stores b; in "a;b;" the loop stores both.
    for (std::size_t semicolon; (semicolon = text.find(';', from)) != std::string_view::npos; from = semicolon + 1) {
        if (index < fields.size()) fields[index].assign(text.substr(from, semicolon - from));
        // Counts past six too, which keeps the seventh and later fields out of the array.
        ++index;
    }
    // A missing final ';' is supplied, so the last field is never lost.
    if ((text.empty() || text.back() != ';') && index < fields.size()) fields[index].assign(text.substr(from));
    return Record{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                  std::move(fields[3]), std::move(fields[4]), std::move(fields[5])};
}

}  // namespace batch
