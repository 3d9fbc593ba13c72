/*
 * Draws a one-line progress bar with counts and rate, adding the time left while work remains and
 * the rate is above zero.
 */
#include "cli/SendProgress.h"

#include <algorithm>
#include <cstdio>

namespace cli {

std::string progressBar(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed,
                        std::size_t width) {
    char figures[96];
    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    if (rate > 0 && done < total) {
        // Rounded to whole seconds: 50 of 200 done in 10 s is 5/s, so the other 150 need 30 s,
        // shown as 00:30. Minutes are not folded into hours: 3600 s shows as 60:00.
        const auto left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
        std::snprintf(figures, sizeof figures, " %lld/%lld  %.0f/s  restam %02lld:%02lld", static_cast<long long>(done),
                      static_cast<long long>(total), rate, left / 60, left % 60);
    } else {
        std::snprintf(figures, sizeof figures, " %lld/%lld  %.0f/s", static_cast<long long>(done),
                      static_cast<long long>(total), rate);
    }
    const std::string tail = figures;
    // Adding on the left side avoids unsigned wrap-around on a narrow terminal; the bar then keeps
    // 10 cells and the line may exceed width.
    const std::size_t inner = width > tail.size() + 12 ? width - tail.size() - 2 : 10;
    // Capping the ratio at 1 keeps inner - filled from wrapping when done passes total.
    const std::size_t filled =
        total > 0
            ? static_cast<std::size_t>(static_cast<double>(inner) * std::min<double>(1.0, double(done) / double(total)))
            : inner;
    return "[" + std::string(filled, '#') + std::string(inner - filled, '.') + "]" + tail;
}

}  // namespace cli
