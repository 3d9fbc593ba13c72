/*
 * Parses schedule rows from text into a table and throws UsageError at the first malformed one.
 * The rows before it have already been appended by then, so a caller that needs all or nothing
 * must try them on a spare table first.
 */
#include "cli/ScheduleRows.h"

#include <charconv>
#include <cstdint>

#include "cli/CommandLine.h"

namespace cli {

namespace {

std::vector<std::string> splitCommas(const std::string& text) {
    // Starting with one empty part keeps empty fields: "5,,08:00" gives three parts, the middle
    // one empty.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',') parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

}  // namespace

void fillSchedule(dispatch::ScheduleTable& tmp, const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
        const auto parts = splitCommas(row);
        const std::string where = "--linha " + row + ": ";
        if (parts.size() != 3) throw UsageError{where + "esperado QTD,DD/MM/AAAA,HH:MM"};
        std::optional<std::int32_t> qtd;
        if (!parts[0].empty()) {
            std::int32_t value = 0;
            const auto [end, error] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), value);
            // from_chars stops at the first character that is no digit, so "12x" yields 12;
            // comparing end with the field's end refuses it. A number too large for 32 bits
            // arrives as an error.
            if (error != std::errc() || end != parts[0].data() + parts[0].size() || value < 0)
                throw UsageError{where + "a quantidade deve ser um número inteiro de 0 em diante"};
            qtd = value;
        }
        std::optional<dispatch::ScheduleDate> date;
        if (!parts[1].empty()) {
            date = dispatch::parseScheduleDate(parts[1]);
            if (!date) throw UsageError{where + "a data deve ser um dia que existe, como DD/MM/AAAA"};
        }
        // Only the length is checked here; a short text such as "9h" is passed on to the table.
        if (parts[2].size() > dispatch::ScheduleTable::kHrEnvioSize)
            throw UsageError{where + "a hora tem no máximo cinco caracteres, como HH:MM"};
        const std::size_t index = tmp.appendRow();
        tmp.setQtd(index, qtd);
        tmp.setDtEnvio(index, date);
        tmp.setHrEnvio(index, parts[2]);
    }
    tmp.settle();
}

}  // namespace cli
