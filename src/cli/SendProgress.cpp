#include "cli/SendProgress.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace cli {

namespace {

// The number after `prefix` at the start of the message, or -1.
std::int64_t numberAfter(std::string_view message, std::string_view prefix) {
    if (!message.starts_with(prefix)) return -1;
    std::int64_t value = 0;
    bool any = false;
    for (std::size_t i = prefix.size(); i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i) {
        value = value * 10 + (message[i] - '0');
        any = true;
    }
    return any ? value : -1;
}

}  // namespace

ProgressCounter::ProgressCounter(std::int64_t total, std::vector<std::int64_t> rows)
    : total_(total), rows_(std::move(rows)), scheduled_(!rows_.empty()) {}

void ProgressCounter::finishRow(std::int64_t upTo) {
    done_ = rowStart_ + upTo;
    if (row_ < rows_.size() && upTo >= rows_[row_]) {
        rowStart_ += rows_[row_];
        ++row_;
    }
}

bool ProgressCounter::onLogLine(const std::string& message) {
    const std::int64_t before = done_;
    if (!scheduled_) {
        // "Analisando linha : (N) ...": lines 1 and 2 are the label and the template.
        if (const auto n = numberAfter(message, "Analisando linha : ("); n > 2) done_ = n - 2;
        return done_ != before;
    }
    // Rows of no quantity write nothing; the walk passes over them.
    while (row_ < rows_.size() && rows_[row_] <= 0) ++row_;
    if (row_ >= rows_.size()) return false;
    if (message.starts_with("Gravando final as ")) {
        finishRow(rows_[row_]);
    } else if (const auto position = numberAfter(message, "Gravando em "); position > 0) {
        finishRow(position);
    }
    return done_ != before;
}

std::string progressBar(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed,
                        std::size_t width) {
    char figures[96];
    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    if (rate > 0 && done < total) {
        const auto left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
        std::snprintf(figures, sizeof figures, " %lld/%lld  %.0f/s  restam %02lld:%02lld", static_cast<long long>(done),
                      static_cast<long long>(total), rate, left / 60, left % 60);
    } else {
        std::snprintf(figures, sizeof figures, " %lld/%lld  %.0f/s", static_cast<long long>(done),
                      static_cast<long long>(total), rate);
    }
    const std::string tail = figures;
    const std::size_t inner = width > tail.size() + 12 ? width - tail.size() - 2 : 10;
    const std::size_t filled =
        total > 0 ? static_cast<std::size_t>(static_cast<double>(inner) * std::min<double>(1.0, double(done) / double(total)))
                  : inner;
    return "[" + std::string(filled, '#') + std::string(inner - filled, '.') + "]" + tail;
}

}  // namespace cli
