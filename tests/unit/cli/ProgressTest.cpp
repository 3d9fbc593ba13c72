/*
 * Checks the text of the progress bar at the halfway point, at completion and with a total of
 * zero.
 */
#include "cli/SendProgress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Progress, DrawsCountRateAndTimeLeft) {
    using namespace std::chrono_literals;
    // 500 in 10 s is 50 per second, so the other 500 need 00:10 more.
    const std::string half = cli::progressBar(500, 1000, 10s, 60);
    EXPECT_EQ(half.size(), 60u);
    EXPECT_NE(half.find(" 500/1000  50/s  restam 00:10"), std::string::npos) << half;
    EXPECT_EQ(half.front(), '[');
    const std::string done = cli::progressBar(1000, 1000, 20s, 60);
    EXPECT_EQ(done.find("restam"), std::string::npos) << done;
    EXPECT_EQ(done.find('.'), std::string::npos) << "a full bar: " << done;
    EXPECT_NE(cli::progressBar(0, 0, 0s).find(" 0/0"), std::string::npos);
}

}  // namespace
