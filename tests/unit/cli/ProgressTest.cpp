#include "cli/SendProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Progress, CountsTheInstantSendByTheLinesItReads) {
    cli::ProgressCounter counter(248);
    EXPECT_FALSE(counter.onLogLine("Analisando linha : (1) Layout"));
    EXPECT_FALSE(counter.onLogLine("Analisando linha : (2) Ola $par1$"));
    EXPECT_TRUE(counter.onLogLine("Analisando linha : (3) 5511;Ana"));
    EXPECT_EQ(counter.done(), 1);
    counter.onLogLine("Analisando linha : (250) 5511;Ze");
    EXPECT_EQ(counter.done(), 248);
    EXPECT_FALSE(counter.onLogLine("Gravando final "));
}

TEST(Progress, CountsTheScheduledSendByEachRowsSubmissions) {
    // Rows of 150, 0, 100 and 30: the empty row writes nothing and is passed over.
    cli::ProgressCounter counter(280, {150, 0, 100, 30});
    const std::vector<std::pair<std::string, std::int64_t>> steps{
        {"Abrindo arquivo : /x", 0},
        {"Analisando linha : (100) 5511;a", 0},  // loading, not sending
        {"Gravando em 100 as 2030/12/25 08:00", 100},
        {"Gravando final as 2030/12/25 08:00", 150},
        {"Gravando em 100 as 2030/12/26 09:30", 250},  // the row ends at its 100th: no final line
        {"Gravando final as 2030/12/26 09:30", 280},
    };
    for (const auto& [line, done] : steps) {
        counter.onLogLine(line);
        EXPECT_EQ(counter.done(), done) << line;
    }
}

TEST(Progress, DrawsCountRateAndTimeLeft) {
    using namespace std::chrono_literals;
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
