#pragma once
// Which recipient lines repeat a phone of an earlier line, for the pre-send check
// of files of millions of lines: a phone of digits only (nearly all of them) is
// kept as one number with its line in 12 bytes, and the repeats are found by
// sorting once at the end rather than by a table of strings built line by line.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/LineNumber.h"

namespace dispatch {

class RepeatedPhones {
public:
    struct Repeat {
        batch::LineNumber line;
        batch::LineNumber firstLine;  // the earliest line with the same phone
        std::string telefone;         // as the line has it
    };

    // Lines come in increasing order; an empty phone is not a phone.
    void add(std::string_view telefone, batch::LineNumber line);
    // Every line whose phone an earlier line had, by line; empties the index.
    std::vector<Repeat> takeRepeats();

private:
    // Halves of the number, so that twelve bytes hold an entry on every platform.
    struct Entry {
        std::uint32_t high;
        std::uint32_t low;
        std::int32_t line;
    };
    std::vector<Entry> digits_;
    // The rare phone that is not a short run of digits, as text.
    std::unordered_map<std::string, batch::LineNumber> others_;
    std::vector<Repeat> otherRepeats_;
};

}  // namespace dispatch
