#pragma once
// The bar remessa-cli draws on a terminal from a send's progress.
#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

// No rate or time left before this much of the send has run: one row's pace is no estimate.
inline constexpr std::chrono::seconds kEstimateAfter{3};

// "[#####.....]  1200/20000     350/s  restam 00:00:53": for a given total always the same
// width, at least `width` columns, so each redraw covers the last without escape codes.
std::string progressBar(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed,
                        std::size_t width = 72);

}  // namespace cli
