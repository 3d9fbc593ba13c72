// The executable under abuse: too many connections, idle and oversized requests, forged log
// lines, awkward values in --dump, restarts on the same store and no descriptors left.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "SimulatorFixture.h"

namespace simtest {
namespace {

constexpr std::uint8_t kError = 0xAA, kRow = 0xD1;

std::string newDoc(const std::string& message, const std::string& phone = "1") {
    return "exec cliente_NewDoc 12,7,0,'N','N','" + message + "','" + phone + "','L',8,'','L','N';\r";
}

class Robustness : public SimulatorFixture {};

TEST_F(Robustness, ConnectionsPastTheCapAreClosedWithALoggedReason) {
    auto sim = start({"--max-connections", "2"});
    auto first = std::make_unique<tdstest::TdsTestClient>(sim->port());
    tdstest::TdsTestClient second(sim->port());
    ASSERT_TRUE(first->logIn());
    ASSERT_TRUE(second.logIn());
    for (int i = 0; i < 3; ++i) {
        tdstest::TdsTestClient refused(sim->port());
        EXPECT_TRUE(refused.closedByServer());
    }
    EXPECT_EQ(logCount("refusing connections: 2 already open"), 1u);  // once per episode
    first.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its session ends
    tdstest::TdsTestClient third(sim->port());
    ASSERT_TRUE(third.logIn());
    EXPECT_TRUE(runs(third, newDoc("depois")));
}

TEST_F(Robustness, IdleConnectionsEndAfterTheTimeOut) {
    auto sim = start({"--idle-timeout", "1", "--lock-table", "60"});
    tdstest::TdsTestClient silent(sim->port());  // never even says PRELOGIN
    tdstest::TdsTestClient loggedIn(sim->port());
    ASSERT_TRUE(loggedIn.logIn());
    EXPECT_TRUE(silent.closedByServer(5000));
    EXPECT_TRUE(loggedIn.closedByServer(5000));
    EXPECT_GE(logCount("closing: idle for 1 s"), 2u);
    // A request that runs longer than the time-out (a writer waiting 2.5 s on the held table) is no idleness.
    tdstest::TdsTestClient busy(sim->port());
    ASSERT_TRUE(busy.logIn());
    busy.send(0x01, tdstest::sqlBatchPayload("SET LOCK_TIMEOUT 2500;\r" + newDoc("espera")));
    auto reply = busy.readReply(0x74000004, 10000);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->all(kError).size(), 1u);
    EXPECT_EQ(reply->all(kError)[0].number, 1222);
    EXPECT_TRUE(runs(busy, "select 1"));
}

TEST_F(Robustness, MessagesBeforeLoginAreCappedAndBatchesAfterItMayBeHuge) {
    auto sim = start({});
    {
        tdstest::TdsTestClient c(sim->port());
        c.send(0x12, tdstest::Bytes(40 * 1024, 0), 4096);  // a PRELOGIN of 40 KiB
        EXPECT_TRUE(c.closedByServer());
    }
    EXPECT_EQ(logCount("closing: malformed request: a message of more than 32768 bytes"), 1u);
    // 20 MB of batch text: 40 MB on the wire in UTF-16, far past the cap before login.
    tdstest::TdsTestClient c(sim->port());
    ASSERT_TRUE(c.logIn());
    const std::string batch = "/*" + std::string(20 * 1000 * 1000, 'x') + "*/\r" + newDoc("grande");
    EXPECT_TRUE(runs(c, batch));
    EXPECT_EQ(sim->stop(), 0);
    const auto rows = dumpStore(store());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(8), "grande");
}

// A request past the largest SQL Server takes (65,536 packets: 32 MiB at 512-byte packets) is
// read to its end without being kept, answered with an error, and the session closes.
TEST_F(Robustness, ARequestPastTheLargestGetsAnErrorBeforeTheClose) {
    auto sim = start({});
    tdstest::TdsTestClient c(sim->port());
    tdstest::LoginFields login;
    login.packetSize = 512;
    ASSERT_TRUE(c.logIn(login));
    const std::size_t limit = std::size_t{65536} * 512;
    c.send(0x01, tdstest::Bytes(limit + 2, 'x'), 512);
    const auto reply = c.readReply(0x74000004, 30000);
    ASSERT_TRUE(reply);
    const auto errors = reply->all(kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 4002);
    EXPECT_EQ(errors[0].severity, 20);
    EXPECT_NE(errors[0].text.find(std::to_string(limit) + " bytes"), std::string::npos) << errors[0].text;
    EXPECT_TRUE(c.closedByServer());
    EXPECT_EQ(logCount("closing: a request of more than " + std::to_string(limit) + " bytes"), 1u);
}

TEST_F(Robustness, ClientTextCannotForgeLogLines) {
    auto sim = start({});
    tdstest::TdsTestClient c(sim->port());
    tdstest::LoginFields f;
    f.user = "ghost\nmessage-store-sim: session 99: 'sa' logged in";
    f.user +=
        "\x85"
        "nel\x9b"
        "2J";  // the client's UTF-16 of each byte: U+0085, U+009B
    f.app = "app\r\x1b[2Jx\\y";
    c.logIn(f);
    EXPECT_TRUE(c.closedByServer());
    EXPECT_EQ(sim->stop(), 0);
    const std::string text = logText();
    EXPECT_EQ(text.find("\nmessage-store-sim: session 99"), std::string::npos) << text;
    EXPECT_NE(text.find("ghost\\x0amessage-store-sim: session 99"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find("\xc2\x85"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
}

TEST_F(Robustness, DumpEscapesWhatWouldSplitItsFieldsOrLines) {
    auto sim = start({});
    tdstest::TdsTestClient c(sim->port());
    ASSERT_TRUE(c.logIn());
    ASSERT_TRUE(runs(c, newDoc("a\tb\rc\nd\\e")));
    EXPECT_EQ(sim->stop(), 0);
    const auto rows = dumpStore(store());
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 15u);
    EXPECT_EQ(rows[0][8], "a\\tb\\rc\\nd\\\\e");
}

// A dump read in a terminal: no value may carry a control character or a line separator raw.
TEST_F(Robustness, DumpWritesControlCharactersAndLineSeparatorsEscaped) {
    auto sim = start({});
    tdstest::TdsTestClient c(sim->port());
    ASSERT_TRUE(c.logIn());
    using namespace std::string_literals;
    const std::u16string message = u"a\u0000b\u001b[2Jc\u007fd\u0085e\u009bf\u2028g\u2029h"s;
    std::u16string sql = u"exec cliente_NewDoc 12,7,0,'N','N',N'" + message + u"','1','L',8,'','L','N'";
    tdstest::Bytes payload = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (const char16_t u : sql) {
        payload.push_back(static_cast<std::uint8_t>(u));
        payload.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    c.send(0x01, payload);
    auto reply = c.readReply();
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->all(kError).empty());
    EXPECT_EQ(sim->stop(), 0);
    const auto dumped = runSimulator({"--dump", "--store", store().string()});
    ASSERT_EQ(dumped.exitCode, 0);
    EXPECT_NE(dumped.out.find("\ta\\x00b\\x1b[2Jc\\x7fd\\u0085e\\u009bf\\u2028g\\u2029h\t"), std::string::npos)
        << dumped.out;
    for (const char raw : {'\0', '\x1b', '\x7f'}) EXPECT_EQ(dumped.out.find(raw), std::string::npos);
    for (const char* raw : {"\xc2\x85", "\xc2\x9b", "\xe2\x80\xa8", "\xe2\x80\xa9"})
        EXPECT_EQ(dumped.out.find(raw), std::string::npos) << raw;
}

TEST_F(Robustness, SessionAndBatchNumbersGoOnAcrossRestartsOnTheSameStore) {
    for (int run = 0; run < 2; ++run) {
        auto sim = start({});
        tdstest::TdsTestClient c(sim->port());
        ASSERT_TRUE(c.logIn());
        ASSERT_TRUE(runs(c, newDoc("run " + std::to_string(run))));
        EXPECT_EQ(sim->stop(), 0);
    }
    const auto rows = dumpStore(store());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0][1], rows[1][1]);  // session
    EXPECT_NE(rows[0][2], rows[1][2]);  // batch
}

// With no descriptor left accept() fails; the server backs off instead of spinning, says so
// once, and serves again when descriptors come back.
// The store's files the process holds open: the store and its companions, and SQLite's
// temporary files (a transaction's calls wait in one).
std::size_t storeHandles(pid_t pid) {
    std::size_t n = 0;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds)) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.find("store.sqlite") != std::string::npos || target.find("etilqs_") != std::string::npos) ++n;
    }
    return n;
}

// Sessions that end every abnormal way give back every store handle they took.
TEST_F(Robustness, SessionsEndingAnyWayLeaveNoStoreHandleOpen) {
    auto sim = start({});
    // The simulator makes itself undumpable, so only root may list its descriptors.
    std::error_code denied;
    std::filesystem::directory_iterator probe("/proc/" + std::to_string(sim->pid()) + "/fd", denied);
    if (denied) GTEST_SKIP() << "the simulator's descriptors are readable by root only";
    {
        tdstest::TdsTestClient warm(sim->port());
        ASSERT_TRUE(warm.logIn());
        ASSERT_TRUE(runs(warm, newDoc("antes")));
    }
    auto settled = [&](std::size_t want) {
        for (int i = 0; i < 100; ++i) {
            if (storeHandles(sim->pid()) == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t before = storeHandles(sim->pid());
    EXPECT_EQ(before, 0u);  // between uses the store keeps no connection of its own
    {
        // Sessions at once hold handles of their own, which the count must see go again.
        std::vector<std::unique_ptr<tdstest::TdsTestClient>> holding;
        for (int i = 0; i < 6; ++i) {
            holding.push_back(std::make_unique<tdstest::TdsTestClient>(sim->port()));
            ASSERT_TRUE(holding.back()->logIn());
            ASSERT_TRUE(runs(*holding.back(), "begin tran;\r" + newDoc("aberta")));
        }
        EXPECT_GT(storeHandles(sim->pid()), before);
    }
    const std::vector<std::string> endings = {"close in a transaction", "close mid-packet", "malformed packet",
                                              "close after login", "close in a savepoint"};
    for (int round = 0; round < 3; ++round) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(ending);
            tdstest::TdsTestClient c(sim->port());
            ASSERT_TRUE(c.logIn());
            if (ending == "close in a transaction") {
                ASSERT_TRUE(runs(c, "begin tran;\r" + newDoc("aberta")));
            } else if (ending == "close in a savepoint") {
                ASSERT_TRUE(runs(c, "begin tran;\rsave tran p;\r" + newDoc("salva")));
            } else if (ending == "close mid-packet") {
                const tdstest::Bytes header = {0x01, 0x01, 0x00, 0x40, 0x00, 0x00, 0x01, 0x00, 'x'};
                c.sendRaw(header);
            } else if (ending == "malformed packet") {
                c.sendRaw({0x01, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00});
            }
        }
    }
    EXPECT_TRUE(settled(before)) << storeHandles(sim->pid()) << " store handles open, " << before << " before";
    tdstest::TdsTestClient after(sim->port());
    ASSERT_TRUE(after.logIn());
    EXPECT_TRUE(runs(after, newDoc("depois")));
    EXPECT_EQ(sim->stop(), 0);
    const auto rows = dumpStore(store());
    ASSERT_EQ(rows.size(), 2u);  // nothing of the open transactions was kept
    EXPECT_EQ(rows[1][8], "depois");
}

TEST_F(Robustness, NoDescriptorsLeftNeitherSpinsNorStopsTheServer) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's thread start needs descriptors of its own, so with none left the
    // instrumented server fails to start a session thread, a path this limit cannot reach
    // in a plain build, and libstdc++'s unwinding of it trips UndefinedBehaviorSanitizer.
    GTEST_SKIP() << "descriptor exhaustion is tested in the plain build";
#endif
    auto sim = start({}, 24);
    std::vector<std::unique_ptr<tdstest::TdsTestClient>> clients;
    for (int i = 0; i < 30; ++i) clients.push_back(std::make_unique<tdstest::TdsTestClient>(sim->port()));
    auto cpuSeconds = [&] {
        std::ifstream stat("/proc/" + std::to_string(sim->pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string skip;
        for (int i = 0; i < 11; ++i) fields >> skip;
        long utime = 0, stime = 0;
        fields >> utime >> stime;
        return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(cpuSeconds() - before, 0.5);  // a spinning accept loop would take the whole second
    EXPECT_EQ(logCount("cannot accept connections for now"), 1u);
    clients.clear();
    // Serving again takes as long as the closed sessions take to end: wait for it, up to a bound.
    std::unique_ptr<tdstest::TdsTestClient> c;
    for (int attempt = 0; attempt < 100 && !c; ++attempt) {
        try {
            auto client = std::make_unique<tdstest::TdsTestClient>(sim->port());
            if (client->logIn()) c = std::move(client);
        } catch (const std::exception&) {
        }
        if (!c) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(c) << "the server did not serve again once descriptors came back";
    EXPECT_TRUE(runs(*c, newDoc("de volta")));
}

}  // namespace
}  // namespace simtest
