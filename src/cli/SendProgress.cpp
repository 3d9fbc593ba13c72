/*
 * Builds one progress line as a string and keeps no state between calls. The count, rate and time
 * left are formatted first and padded to a fixed length, then the bar takes the columns that
 * remain.
 */
#include "cli/SendProgress.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

constexpr std::size_t kRateColumns = 7;
constexpr std::size_t kSmallestBar = 10;

// Anything below 10, zero included, counts as one digit; 20000 gives 5.
int digitsOf(std::int64_t n) {
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

}  // namespace

std::string progressBar(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed,
                        std::size_t width) {
    char figures[128];
    const double seconds = elapsed.count();
    // Both conditions also guard the divisions below: `seconds` and `rate` are above zero.
    const bool estimate = elapsed >= kEstimateAfter && done > 0;
    const int countWidth = digitsOf(std::max<std::int64_t>(total, done));
    int used = std::snprintf(figures, sizeof figures, " %*lld/%lld", countWidth, static_cast<long long>(done),
                             static_cast<long long>(total));
    if (estimate) {
        const double rate = static_cast<double>(done) / seconds;
        used += std::snprintf(figures + used, sizeof figures - static_cast<std::size_t>(used), "  %*.0f/s",
                              static_cast<int>(kRateColumns), rate);
        if (done < total) {
            const auto left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
            std::snprintf(figures + used, sizeof figures - static_cast<std::size_t>(used),
                          "  restam %02lld:%02lld:%02lld", left / 3600, left / 60 % 60, left % 60);
        }
    }
    std::string tail = figures;
    // Room for the longest tail this total can have, so the width never changes.
    const std::size_t longest = 1 + 2 * static_cast<std::size_t>(countWidth) + 1 + 2 + kRateColumns + 2 + 17;
    tail.resize(std::max(longest, tail.size()), ' ');
    // With total 20000 the tail is 40 columns, so width 72 leaves 30 inside the brackets.
    // Comparing before subtracting keeps the unsigned result from wrapping.
    const std::size_t inner = width > tail.size() + 2 + kSmallestBar ? width - tail.size() - 2 : kSmallestBar;
    // The cap at 1.0 keeps `inner - filled` from wrapping when `done` passes `total`; a zero total
    // draws a full bar.
    const double share = total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total)) : 1.0;
    const auto filled = static_cast<std::size_t>(static_cast<double>(inner) * share);
    return "[" + std::string(filled, '#') + std::string(inner - filled, '.') + "]" + tail;
}

}  // namespace cli
