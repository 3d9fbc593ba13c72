// Connecting when the settings file is missing or unsafe: no server is involved.
#include <gtest/gtest.h>

#include "RecordingLog.h"
#include "TempFolder.h"
#include "gateway/MessageStore.h"

namespace {

using testing_support::TempFolder;

// The value itself holds an '=', the character that separates key and value in the settings text.
// It is also what the log lines are searched for.
const std::string kPassword = "pa55=w0rd";

// A file that is absent and files that group or others can read end the same way: connect returns
// false and leaves two log lines, first the reason with the file's path, then the failed
// connection.
TEST(ConnectMessageStore, SettingsProblemIsLoggedThenTheConnectFails) {
    TempFolder folder;
    const std::string text = "db.Server=db.example\ndb.Database=d\ndb.Username=u\ndb.Password=" + kPassword + "\n";
    const struct {
        const char* name;
        mode_t mode;  // 0: no file at all
        std::string mustSay;
    } cases[] = {
        {"missing.conf", 0, "missing.conf"},
        {"open.conf", 0644, "chmod 600"},
        {"group.conf", 0660, "chmod 600"},
    };
    for (const auto& c : cases) {
        // With mode 0 the path is only composed, so the store is given a name that does not exist.
        const auto file = c.mode == 0 ? folder.path() / c.name : folder.write(c.name, text, c.mode);
        gateway::MessageStore store(file);
        RecordingLog log;
        EXPECT_FALSE(store.ConnectMessageStore(log));
        EXPECT_FALSE(store.isConnected());
        // An assertion rather than an expectation, because the checks below index both lines.
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.mustSay), std::string::npos) << log.lines[0];
        // Nothing was read, so no server setting is known.
        EXPECT_EQ(log.lines[1], "ERRO: banco nao conectou em ");
        for (const auto& line : log.lines) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

// Constructing a store on a path that does not exist does not throw. Disconnecting twice and
// closing without ever having connected are harmless, while execute and open both throw
// DatabaseError.
TEST(MessageStore, ClosedConnectionRefusesQueriesAndDisconnectsQuietly) {
    gateway::MessageStore store("/nonexistent/remessa.conf");
    store.DisconnectMessageStore();
    store.DisconnectMessageStore();
    store.close();
    EXPECT_FALSE(store.isConnected());
    EXPECT_THROW(store.execute("select 1"), gateway::DatabaseError);
    EXPECT_THROW(store.open("select 1"), gateway::DatabaseError);
}

}  // namespace
