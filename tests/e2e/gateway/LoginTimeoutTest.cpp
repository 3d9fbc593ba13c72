// A server that accepts the connection and never answers the login.
#include <chrono>

#include "GatewaySim.h"

namespace e2e {
namespace {

using LoginTimeout = GatewaySim;

TEST_F(LoginTimeout, ConnectGivesUpAfterFifteenSeconds) {
    server().faults().stallLogins(true);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(store->ConnectMessageStore(log));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::seconds(14));
    EXPECT_LT(waited, std::chrono::seconds(40));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "ERRO: banco nao conectou em 127.0.0.1");
    // The driver's own words for the time-out, after the design's line.
    EXPECT_TRUE(log.lines[1].starts_with("Motivo : ")) << log.lines[1];
    EXPECT_FALSE(store->isConnected());
}

}  // namespace
}  // namespace e2e
