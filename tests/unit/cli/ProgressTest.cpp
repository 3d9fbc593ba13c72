/*
 * Checks the text of the progress bar drawn for a send: its figures, its fixed width and the
 * moment its estimate appears. Elapsed time is passed in, so no test has to wait.
 */
#include "cli/SendProgress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

TEST(Progress, DrawsCountRateAndTimeLeft) {
    // 500 rows in 10 s make 50/s, and the 500 still to go take another 10 s.
    const std::string half = cli::progressBar(500, 1000, 10s, 60);
    EXPECT_EQ(half.size(), 60u);
    EXPECT_NE(half.find(" 500/1000       50/s  restam 00:00:10"), std::string::npos) << half;
    EXPECT_EQ(half.front(), '[');
    const std::string done = cli::progressBar(1000, 1000, 20s, 60);
    EXPECT_EQ(done.find("restam"), std::string::npos) << done;
    EXPECT_EQ(done.find('.'), std::string::npos) << "a full bar: " << done;
    // An empty send must draw as well, though neither a share nor a rate can be computed from it.
    EXPECT_NE(cli::progressBar(0, 0, 0s).find(" 0/0"), std::string::npos);
    // 500 rows in 60 s leave 49500, which take 5940 s, or 1 h 39 min.
    EXPECT_NE(cli::progressBar(500, 50000, 60s).find("restam 01:39:00"), std::string::npos) << "hours past 99 minutes";
}

// Every redraw of one send has the width of the first, so it covers it without escape
// codes; and nothing is estimated from the first rows of a send.
TEST(Progress, OneWidthPerSendAndNoEarlyEstimate) {
    struct Case {
        std::int64_t done;
        std::chrono::milliseconds elapsed;
        bool estimate;
    };
    // Time, not count, brings the estimate: 4999 rows at 2.9 s show none, 1 row at 3 s does. The
    // huge times test the width: 7 rows in 100000 s leave over 198000 hours.
    const Case cases[] = {{0, 0ms, false},    {1, 10ms, false},       {4999, 2900ms, false},
                          {5000, 3s, true},   {1, 3s, true},          {49999, 40s, true},
                          {50000, 41s, true}, {50000, 999999s, true}, {7, 100000s, true}};
    const std::size_t width = cli::progressBar(0, 50000, 0s).size();
    EXPECT_GE(width, 72u);
    for (const Case& c : cases) {
        const std::string bar = cli::progressBar(c.done, 50000, c.elapsed);
        EXPECT_EQ(bar.size(), width) << bar;
        EXPECT_EQ(bar.find('\x1B'), std::string::npos) << bar;
        EXPECT_EQ(bar.find("/s") != std::string::npos, c.estimate) << bar;
    }
}

}  // namespace
