// Logins and API users from owner-only files, so no password shows in the process list.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "SimProcess.h"
#include "TdsTestClient.h"
#include "TempFolder.h"

namespace simtest {
namespace {

// Runs the simulator executable with files of logins and API users, and checks what it takes, what
// it refuses and how it guards what it has read. For accepted files, start() launches a process on
// a store in the test's own folder, and a raw TDS client logs in and reads the table back through
// apiUsers(). Refused files need no client: the executable runs to its end and is judged by its
// exit code and stderr. The closing tests look from outside at the modes of the store's files and
// at the process's entries under /proc.
constexpr std::uint8_t kError = 0xAA, kRow = 0xD1;

class SecretFiles : public ::testing::Test {
protected:
    // The path is the same for the whole test, so a second start() opens the store the first one
    // left.
    std::filesystem::path store() const { return folder.path() / "store.sqlite"; }
    // Adds no login of its own: each test must pass --login or --logins-file, or apiUsers() cannot
    // log in.
    std::unique_ptr<SimProcess> start(const std::vector<std::string>& options) {
        std::vector<std::string> args{"--store", store().string(), "--database", "msgstore"};
        args.insert(args.end(), options.begin(), options.end());
        return std::make_unique<SimProcess>(args, folder.path() / "simulator.log");
    }
    // The rows the API-user query returns, as text.
    static std::vector<std::vector<std::optional<std::string>>> apiUsers(std::uint16_t port,
                                                                         const std::string& celular) {
        tdstest::TdsTestClient c(port);
        // Failures throw because gtest's ASSERT macros only work in functions that return void.
        if (!c.logIn()) throw std::runtime_error("login failed");
        c.send(0x01, tdstest::sqlBatchPayload("select celular, senha_api, nome from vexa_usuario where celular = '" +
                                              celular + "'"));
        auto reply = c.readReply();
        // Without the error check a failed query would look like a user with no row.
        if (!reply || !reply->all(kError).empty()) throw std::runtime_error("query failed");
        std::vector<std::vector<std::optional<std::string>>> rows;
        for (const auto& t : reply->all(kRow)) rows.push_back(t.row);
        return rows;
    }
    // Each SimProcess is a local of a test body, so it is gone before this folder is.
    testing_support::TempFolder folder;
};

TEST_F(SecretFiles, LoginsFileTakesEveryLoginItLists) {
    // Comments, blank lines and Windows line ends are all a hand-edited file may hold.
    const auto logins = folder.write("logins", "# SQL logins\r\nsa:Secr3t\r\n\r\noutro:x:y\r\n", 0600);
    auto sim = start({"--logins-file", logins.string()});
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"sa", "Secr3t"}, {"outro", "x:y"}}) {
        SCOPED_TRACE(user);
        tdstest::LoginFields f;
        f.user = user;
        f.password = password;  // a password keeps any further colon
        tdstest::TdsTestClient c(sim->port());
        auto reply = c.logIn(f);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->all(kError).empty());
    }
    // The default user with a carriage return after the password. If the reader kept the \r of a
    // Windows line end, this login would pass and the one in the loop would fail.
    tdstest::LoginFields wrong;
    wrong.password = "Secr3t\r";
    tdstest::TdsTestClient c(sim->port());
    auto reply = c.logIn(wrong);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->all(kError).empty());
}

TEST_F(SecretFiles, ApiUsersFileRowsReachTheTable) {
    const auto logins = folder.write("logins", "sa:Secr3t\n", 0600);
    // Only the first four colons separate fields, so the name of the first user stays whole as
    // "Usuario: Teste".
    const auto users = folder.write("users", "11999990000:segredo:7:12:Usuario: Teste\n11999990001:b:8:12:B\n", 0600);
    auto sim = start({"--logins-file", logins.string(), "--api-users-file", users.string()});
    const auto rows = apiUsers(sim->port(), "11999990000");
    ASSERT_EQ(rows.size(), 1u);
    // Columns follow the select in apiUsers(): 0 is celular, 1 senha_api, 2 nome.
    EXPECT_EQ(rows[0][1], std::optional<std::string>("segredo"));
    EXPECT_EQ(rows[0][2], std::optional<std::string>("Usuario: Teste"));
    EXPECT_EQ(apiUsers(sim->port(), "11999990001").size(), 1u);
}

TEST_F(SecretFiles, RefusedFilesNameTheProblemButNoSecret) {
    const struct {
        const char* what;
        std::string option;
        std::string content;
        // Cases that test the content use 0600, so that the mode is not what gets them refused.
        mode_t mode;
        std::string reason;
    } cases[] = {
        {"logins readable by the group", "--logins-file", "sa:Secr3t-pw\n", 0640, "open to others (mode 0640)"},
        {"logins readable by all", "--logins-file", "sa:Secr3t-pw\n", 0644, "open to others (mode 0644)"},
        {"API users writable by others", "--api-users-file", "1:Secr3t-pw:7:12:n\n", 0602,
         "open to others (mode 0602)"},
        {"a login without its colon", "--logins-file", "sa\nsaSecr3t-pw\n", 0600, "line 1: --login needs 2 fields"},
        {"an API user short of fields", "--api-users-file", "1:Secr3t-pw:7\n", 0600,
         "line 1: --api-user needs 5 fields"},
        {"a login without a name", "--logins-file", "# x\n:Secr3t-pw\n", 0600, "line 2: --login needs a login name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder.write("secrets", c.content, c.mode);
        const auto r = runSimulator({c.option, file.string()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // The contents of every case hold this same text, so one search covers them all.
        EXPECT_EQ(r.err.find("Secr3t-pw"), std::string::npos) << r.err;
    }
    const auto r = runSimulator({"--logins-file", (folder.path() / "missing").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos);
    // On Linux a directory can be opened for reading and fails only when read, so it is not the
    // same case as a missing file. Only the exit code is checked here.
    const auto dir = runSimulator({"--api-users-file", folder.path().string()});
    EXPECT_EQ(dir.exitCode, 2);
}

TEST_F(SecretFiles, RestartWithTheSameApiUserReplacesItsRow) {
    const auto logins = folder.write("logins", "sa:Secr3t\n", 0600);
    // Both rounds use one store, so the row with "primeira" is already there when the second
    // process starts. A single row holding "segunda" shows it was replaced, not kept or doubled.
    for (const char* password : {"primeira", "segunda"}) {
        const auto users = folder.write("users", std::string("11999990000:") + password + ":7:12:Usuario\n", 0600);
        auto sim = start({"--logins-file", logins.string(), "--api-users-file", users.string()});
        const auto rows = apiUsers(sim->port(), "11999990000");
        ASSERT_EQ(rows.size(), 1u) << password;
        EXPECT_EQ(rows[0][1], std::optional<std::string>(password));
        EXPECT_EQ(sim->stop(), 0);
    }
}

// The store holds the API users' passwords in clear: its files are owner-only under any
// umask, and a store left open to others by an earlier run is closed up on start.
TEST_F(SecretFiles, TheStoreIsOwnerOnlyWhateverTheUmask) {
    const auto users = folder.write("users", "11999990000:segredo:7:12:Usuario\n", 0600);
    // Gives 0 when stat fails, which can never equal 0600, so a file that cannot be examined fails
    // the check.
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 0u;
    };
    // The child inherits this umask. With 022, a file created with the usual 0666 would end up
    // 0644, readable by all.
    const mode_t saved = ::umask(022);
    // The umask belongs to the whole test process, so it must be put back even when an ASSERT
    // returns early.
    struct Restore {
        mode_t mask;
        ~Restore() { ::umask(mask); }
    } restore{saved};
    // The order matters: the first round creates the store that the second one opens up and starts
    // on again.
    for (const bool leftOpen : {false, true}) {
        SCOPED_TRACE(leftOpen ? "a store left mode 644" : "a new store");
        if (leftOpen) {
            for (const char* suffix : {"", "-wal", "-shm"}) {
                const std::filesystem::path p = store().string() + suffix;
                // SQLite normally removes -wal and -shm when the last connection closes, so they
                // may be absent here.
                if (std::filesystem::exists(p)) ::chmod(p.c_str(), 0644);
            }
        }
        auto sim = start({"--login", "sa:Secr3t", "--api-users-file", users.string()});
        ASSERT_EQ(apiUsers(sim->port(), "11999990000").size(), 1u);
        // The -wal and -shm files are there while a session has the store open.
        tdstest::TdsTestClient reader(sim->port());
        ASSERT_TRUE(reader.logIn());
        reader.send(0x01, tdstest::sqlBatchPayload("select * from vexa_usuario"));
        // Waiting for the reply makes sure the session has used the store before the modes are
        // read; reader then stays connected through the checks.
        ASSERT_TRUE(reader.readReply());
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const std::filesystem::path p = store().string() + suffix;
            ASSERT_TRUE(std::filesystem::exists(p)) << p;
            EXPECT_EQ(mode(p), 0600u) << p;
        }
        EXPECT_EQ(sim->stop(), 0);
    }
}

// Passwords are in the simulator's memory: no core file, and (seen from another user) no
// /proc files a debugger or a reader of memory could open.
TEST_F(SecretFiles, TheProcessLeavesNoCoreFileAndRefusesDebuggers) {
    rlimit inherited{};
    ::getrlimit(RLIMIT_CORE, &inherited);
    // With a hard limit of 0 the child would show 0 whatever it did, and an ordinary user cannot
    // raise it.
    if (inherited.rlim_max == 0) GTEST_SKIP() << "core files are already off for this user";
    // Raises the soft limit to the hard one, which needs no privilege.
    const rlimit allow{inherited.rlim_max, inherited.rlim_max};
    const rlimit saved = inherited;
    ::setrlimit(RLIMIT_CORE, &allow);  // the child inherits a limit it must lower
    // Must start between the two setrlimit calls: the child gets its own copy of the limits, so
    // restoring ours afterwards does not change it.
    auto sim = start({"--login", "sa:Secr3t"});
    ::setrlimit(RLIMIT_CORE, &saved);
    std::ifstream limits("/proc/" + std::to_string(sim->pid()) + "/limits");
    std::string line, soft, hard;
    // The label "Max core file size" is 18 characters long; the soft and hard limits follow it.
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) std::istringstream(line.substr(18)) >> soft >> hard;
    EXPECT_EQ(soft, "0") << line;
    EXPECT_EQ(hard, "0") << line;
    // A process that is not dumpable has its /proc files owned by root, out of its user's reach.
    struct stat st {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(sim->pid()) + "/mem").c_str(), &st), 0);
    // Run as root, the file belongs to uid 0 either way and the check would prove nothing.
    if (::getuid() != 0) {
        EXPECT_EQ(st.st_uid, 0u);
    }
    EXPECT_EQ(sim->stop(), 0);
}

}  // namespace
}  // namespace simtest
