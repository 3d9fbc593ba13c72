#pragma once
// The progress of a send, told by the log lines the sends write before each step,
// and the bar remessa-cli draws from it on a terminal.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Counts the recipients a send has dealt with from its log lines: the instant
// send logs every line it reads, the scheduled one every submission of a row.
class ProgressCounter {
public:
    // total: the file's recipients; rows: the schedule's quantities in order (scheduled only).
    explicit ProgressCounter(std::int64_t total, std::vector<std::int64_t> rows = {});

    // Windows-1252 log message; true when the count moved.
    bool onLogLine(const std::string& message);

    std::int64_t done() const { return done_; }
    std::int64_t total() const { return total_; }

private:
    void finishRow(std::int64_t upTo);

    std::int64_t total_;
    std::vector<std::int64_t> rows_;
    std::size_t row_ = 0;       // the schedule row being walked
    std::int64_t rowStart_ = 0; // recipients before it
    std::int64_t done_ = 0;
    bool scheduled_;
};

// "[#####.....]  1200/20000  350/s  restam 00:53", at most `width` columns.
std::string progressBar(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed,
                        std::size_t width = 72);

}  // namespace cli
