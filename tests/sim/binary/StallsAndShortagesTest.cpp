// The executable when clients stall half way, never log in, speak TLS first, send packets
// larger than agreed, or when the process runs out of room for threads.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "SimulatorFixture.h"

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;

class StallsAndShortages : public SimulatorFixture {
protected:
    // A client that logs in and runs a statement, retried while sessions that were closed end.
    static bool servesAgain(std::uint16_t port) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            try {
                tdstest::TdsTestClient c(port);
                if (c.logIn() && runs(c, "SELECT 1")) return true;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

std::size_t virtualSize(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// Each session needs two threads. Whichever of them finds no room, the client is turned away
// and the process goes on; the limits step through a thread stack in quarters so that one of
// them leaves room for the session's first thread and not for its second.
TEST_F(StallsAndShortages, ThreadsThatCannotStartTurnAClientAwayNotTheServer) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit here";
#endif
    std::size_t base = 0;
    {
        auto sim = start({}, 0, SIZE_MAX);  // the same process, with no limit: what one session takes
        tdstest::TdsTestClient c(sim->port());
        ASSERT_TRUE(c.logIn());
        base = virtualSize(sim->pid());
    }
    ASSERT_GT(base, 0u);
    constexpr std::size_t kStack = 8u << 20;  // the child's RLIMIT_STACK, which sizes thread stacks
    for (std::size_t step = 0; step < 4; ++step) {
        SCOPED_TRACE("address space limit " + std::to_string(step));
        auto sim = start({}, 0, base + kStack + step * kStack / 4);
        std::vector<std::unique_ptr<tdstest::TdsTestClient>> clients;
        int loggedIn = 0;
        for (int i = 0; i < 12; ++i) {
            try {
                auto c = std::make_unique<tdstest::TdsTestClient>(sim->port());
                if (c->logIn()) ++loggedIn;
                clients.push_back(std::move(c));
            } catch (const std::exception&) {
                // turned away: what is tested is that the others are not
            }
        }
        EXPECT_LT(loggedIn, 12) << "the limit left room for every session: it tests nothing";
        EXPECT_FALSE(sim->waitForExit(100)) << logText();
        clients.clear();
        EXPECT_TRUE(servesAgain(sim->port())) << logText();
        EXPECT_EQ(sim->stop(), 0) << logText();
    }
}

// One byte of a header, a header without its body, a request whose next packet never comes:
// each ends at the idle time-out, before login and after it, and frees its slot.
TEST_F(StallsAndShortages, RequestsThatStopHalfWayEndAtTheIdleTimeOut) {
    auto sim = start({"--idle-timeout", "1", "--login-timeout", "0", "--max-connections", "3"});
    struct Case {
        const char* what;
        bool logIn;
        tdstest::Bytes bytes;
    };
    const tdstest::Bytes firstOfTwo = [] {
        tdstest::Bytes p(16, 0x41);
        const std::uint8_t head[] = {0x01, 0x00, 0x00, 0x10, 0, 0, 1, 0};  // not the last packet
        std::copy(std::begin(head), std::end(head), p.begin());
        return p;
    }();
    const Case cases[] = {
        {"one byte of a PRELOGIN header", false, {0x12}},
        {"a PRELOGIN header without its body", false, {0x12, 0x01, 0x00, 0x40, 0, 0, 1, 0}},
        {"half a header after login", true, {0x01, 0x01, 0x00}},
        {"a body that stops half way", true, {0x01, 0x01, 0x00, 0x40, 0, 0, 1, 0, 0x16, 0x00}},
        {"the first packet of two, then nothing", true, firstOfTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<tdstest::TdsTestClient>> stalled;
        for (int i = 0; i < 3; ++i) {
            stalled.push_back(std::make_unique<tdstest::TdsTestClient>(sim->port()));
            if (c.logIn) {
                ASSERT_TRUE(stalled.back()->logIn());
            }
            stalled.back()->sendRaw(c.bytes);
        }
        const auto sent = Clock::now();
        for (auto& s : stalled) EXPECT_TRUE(s->closedByServer(4000));
        EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(900));
        EXPECT_TRUE(servesAgain(sim->port()));
    }
    EXPECT_NE(logText().find("closing: a request stopped half way for 1 s"), std::string::npos) << logText();
}

// Without --idle-timeout a connection still has to log in in time: silent, after PRELOGIN
// only, or stopped in the middle of its LOGIN7.
TEST_F(StallsAndShortages, ConnectionsThatDoNotLogInInTimeAreClosed) {
    auto sim = start({"--login-timeout", "1", "--max-connections", "3"});
    tdstest::TdsTestClient silent(sim->port());
    tdstest::TdsTestClient preLoginOnly(sim->port());
    preLoginOnly.send(0x12, tdstest::preLoginPayload(0));
    ASSERT_TRUE(preLoginOnly.readReply());
    tdstest::TdsTestClient halfLogin(sim->port());
    halfLogin.send(0x12, tdstest::preLoginPayload(0));
    ASSERT_TRUE(halfLogin.readReply());
    tdstest::Bytes login = tdstest::login7Payload({});
    tdstest::Bytes head(28, 0);  // the whole LOGIN7's header, then 20 bytes of it
    head[0] = 0x10;
    head[1] = 0x01;
    head[2] = static_cast<std::uint8_t>((login.size() + 8) >> 8);
    head[3] = static_cast<std::uint8_t>(login.size() + 8);
    head[6] = 1;
    std::copy_n(login.begin(), 20, head.begin() + 8);
    halfLogin.sendRaw(head);
    EXPECT_TRUE(silent.closedByServer(4000));
    EXPECT_TRUE(preLoginOnly.closedByServer(4000));
    EXPECT_TRUE(halfLogin.closedByServer(4000));
    // A session that did log in stays, however long it sits.
    tdstest::TdsTestClient in(sim->port());
    ASSERT_TRUE(in.logIn());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(runs(in, "SELECT 1"));
    EXPECT_NE(logText().find("closing: no login within 1 s"), std::string::npos) << logText();
}

TEST_F(StallsAndShortages, LoginTimeOutIsOnByDefault) {
    const auto r = runSimulator({"--help"});
    EXPECT_NE(r.out.find("--login-timeout SECONDS"), std::string::npos);
    EXPECT_NE(r.out.find("(default 15"), std::string::npos);
    EXPECT_EQ(runSimulator({"--login-timeout", "-1"}).exitCode, 2);
}

// TDS 8.0 strict encryption starts with a TLS ClientHello; the client learns at once, by a
// TLS alert, that this server does not speak TLS.
TEST_F(StallsAndShortages, AClientOpeningWithTlsIsRefusedWithAnAlert) {
    auto sim = start({});
    tdstest::TdsTestClient c(sim->port());
    tdstest::Bytes hello(5 + 0x40, 0x00);
    const std::uint8_t start[] = {0x16, 0x03, 0x01, 0x00, 0x40, 0x01, 0x00, 0x00, 0x3C, 0x03, 0x03};
    std::copy(std::begin(start), std::end(start), hello.begin());
    c.sendRaw(hello);
    const auto alert = c.readRaw(7, 3000);
    ASSERT_TRUE(alert);
    EXPECT_EQ((*alert)[0], 0x15);  // an alert record
    EXPECT_EQ((*alert)[5], 0x02);  // fatal
    EXPECT_TRUE(c.closedByServer(3000));
    EXPECT_NE(logText().find("the client opened with TLS"), std::string::npos) << logText();
    EXPECT_TRUE(servesAgain(sim->port()));
}

TEST_F(StallsAndShortages, PacketsLargerThanTheAgreedSizeCloseTheConnection) {
    auto sim = start({});
    tdstest::TdsTestClient c(sim->port());
    tdstest::LoginFields f;
    f.packetSize = 4096;
    ASSERT_TRUE(c.logIn(f));
    EXPECT_TRUE(runs(c, "SELECT '" + std::string(4000, 'a') + "'"));  // 4,096 byte packets are fine
    bool sentWhole = true;
    try {
        c.send(0x01, tdstest::sqlBatchPayload("SELECT '" + std::string(4000, 'a') + "'"), 8000);
    } catch (const std::runtime_error&) {
        sentWhole = false;  // the server closed on reading the header, before the rest was in
    }
    if (sentWhole) {
        EXPECT_FALSE(c.readReply(0x74000004, 3000));
    }
    EXPECT_NE(logText().find("more than the 4096 agreed"), std::string::npos) << logText();
}

}  // namespace
}  // namespace simtest
