#pragma once
// Report rows as a test names them: by their index from 0.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "dispatch/ReportRow.h"

namespace testing_support {

inline std::vector<dispatch::ReportRow> reportRows(std::initializer_list<std::size_t> indexes) {
    std::vector<dispatch::ReportRow> rows;
    for (const std::size_t index : indexes) rows.emplace_back(index);
    return rows;
}

}  // namespace testing_support
