/*
 * Checks how the text of a settings file becomes either a set of connection settings or a refusal
 * with a message. Tests about permissions, a missing path or a directory go through
 * loadSettingsFile and a real file in a TempFolder, while most tests of the text itself hand a
 * string to parseSettings together with a label for the file. Both give back a load whose settings
 * are empty on a refusal and whose problem then says why. Refusal messages are also searched for
 * the password, which must not appear in them. The last test changes the process environment and
 * puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TempFolder.h"
#include "gateway/ConnectionSettings.h"

namespace {

using testing_support::TempFolder;

// The ';' in the middle must survive reading: a semicolon opens a comment at the start of a line,
// not inside a value.
const std::string kPassword = "s3cr3t;pw";
// Blanks around '=' are present on some lines and absent on another, so both spellings are read.
// The text ends in a line end, which lets a test append one more key directly.
const std::string kGoodText =
    "# message store\n"
    "db.Server = sql.example.com\n"
    "db.Database=mensagens\n"
    "db.Username = remessa\n"
    "db.Password = " +
    kPassword + "\n";

TEST(SettingsFile, PermissionsDecideWhetherTheFileIsRead) {
    // One bit for group or others is enough for a refusal, even a write bit without a read bit, as
    // in 0620 and 0602. The owner's own bits do not matter: 0400 and 0700 are both accepted.
    const struct {
        mode_t mode;
        bool accepted;
    } cases[] = {
        {0600, true},  {0400, true},  {0700, true},  {0644, false}, {0640, false},
        {0604, false}, {0620, false}, {0602, false}, {0660, false}, {0666, false},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // Each round uses the same name and the same text, so the mode is the only thing that can
        // change the result.
        const auto file = folder.write("remessa.conf", kGoodText, c.mode);
        const auto load = gateway::loadSettingsFile(file);
        EXPECT_EQ(load.settings.has_value(), c.accepted) << std::oct << c.mode;
        if (c.accepted) {
            EXPECT_TRUE(load.problem.empty());
            EXPECT_EQ(load.settings->password, kPassword);
        } else {
            EXPECT_NE(load.problem.bytes().find(file.string()), std::string::npos) << load.problem.bytes();
            EXPECT_NE(load.problem.bytes().find("chmod 600"), std::string::npos) << load.problem.bytes();
        }
        // Checked for accepted and refused files alike.
        EXPECT_EQ(load.problem.bytes().find(kPassword), std::string::npos) << load.problem.bytes();
    }
}

TEST(SettingsFile, MissingFileNamesWhereItIsExpected) {
    TempFolder folder;
    // The parent folder is missing too, so the load has to cope with more than an absent last
    // component.
    const auto file = folder.path() / "nowhere" / "remessa.conf";
    const auto load = gateway::loadSettingsFile(file);
    EXPECT_FALSE(load.settings);
    EXPECT_NE(load.problem.bytes().find(file.string()), std::string::npos) << load.problem.bytes();
}

TEST(SettingsFile, DirectoryIsRefused) {
    TempFolder folder;
    // The path exists here, so this is a different case from a missing file: something is found,
    // but it cannot be read as text.
    std::filesystem::create_directory(folder.path() / "remessa.conf");
    const auto load = gateway::loadSettingsFile(folder.path() / "remessa.conf");
    EXPECT_FALSE(load.settings);
    EXPECT_NE(load.problem.bytes().find("remessa.conf"), std::string::npos);
}

TEST(SettingsFile, ReadsEveryKey) {
    TempFolder folder;
    // One text with everything the reader must tolerate: a UTF-8 byte order mark before the first
    // key, CRLF line ends, a ';' comment, an empty line and a last line without a line end. A mark
    // left in place would become part of the first key, and a CR left in place would end up in the
    // values.
    const auto file = folder.write("remessa.conf",
                                   "\xEF\xBB\xBF"
                                   "db.Server=10.0.0.5\r\n"
                                   "db.Database=msg\r\n"
                                   "; a comment\r\n"
                                   "\r\n"
                                   "db.Username=u\r\n"
                                   "db.Password=\"  blanks kept \"\r\n"
                                   "db.Driver=ODBC Driver 18 for SQL Server\r\n"
                                   "db.Port=14330\r\n"
                                   "db.TdsVersion=7.4\r\n"
                                   "db.Encryption=require",
                                   0600);
    const auto load = gateway::loadSettingsFile(file);
    ASSERT_TRUE(load.settings) << load.problem.bytes();
    const auto& s = *load.settings;
    EXPECT_EQ(s.server, "10.0.0.5");
    EXPECT_EQ(s.database, "msg");
    EXPECT_EQ(s.username, "u");
    // The quotes go, while the two blanks before and the one after the text stay.
    EXPECT_EQ(s.password, "  blanks kept ");
    EXPECT_EQ(s.driver, "ODBC Driver 18 for SQL Server");
    EXPECT_EQ(s.port, 14330);
    EXPECT_EQ(s.tdsVersion, "7.4");
    EXPECT_EQ(s.encryption, "require");
}

// The tool's one trimming rule: every byte of value 32 or less, at both ends; quotes keep them.
TEST(SettingsFile, ControlBytesAroundKeysAndValuesAreBlanks) {
    // The literal holding \x01 is split before "db" because a hex escape takes every hex digit
    // after it, and both d and b are hex digits.
    const struct {
        const char* name;
        std::string passwordLine;
        std::string password;
    } cases[] = {
        {"tabs and blanks", " \tdb.Password \t= \tpw\t \n", "pw"},
        {"form feed and vertical tab", "\fdb.Password\v=\vpw\f\n", "pw"},
        {"other control bytes",
         "\x01"
         "db.Password=\x1F"
         "pw\x02\n",
         "pw"},
        {"inside the quotes they stay", "db.Password=\"\x01 pw\t\"\n", "\x01 pw\t"},
        {"inside the value they stay", "db.Password=p\x01w\n", "p\x01w"},
    };
    for (const auto& c : cases) {
        // The other required keys are supplied here, so success depends on the password line
        // alone.
        const auto load = gateway::parseSettings("db.Server=h\ndb.Database=d\ndb.Username=u\n" + c.passwordLine, "f");
        ASSERT_TRUE(load.settings) << c.name << ": " << load.problem.bytes();
        EXPECT_EQ(load.settings->password, c.password) << c.name;
    }
}

TEST(SettingsFile, OptionalKeysHaveTheirDefaults) {
    const auto load = gateway::parseSettings(kGoodText, "f");
    ASSERT_TRUE(load.settings) << load.problem.bytes();
    EXPECT_EQ(load.settings->driver, "FreeTDS");
    EXPECT_EQ(load.settings->port, 1433);
    EXPECT_EQ(load.settings->tdsVersion, "");
    EXPECT_EQ(load.settings->encryption, "");
    EXPECT_EQ(load.settings->server, "sql.example.com");
    // An absent width stays unset instead of getting a number, so a caller can tell "not
    // configured" from any configured value.
    EXPECT_FALSE(load.settings->maxMessageLength);
    // 1 and 8000 are the ends of the accepted range; the table of broken files below has 0 and
    // 8001 just outside it.
    for (const int width : {1, 160, 8000}) {
        const auto widthLoad =
            gateway::parseSettings(kGoodText + "envio.TamanhoMaximo = " + std::to_string(width), "f");
        ASSERT_TRUE(widthLoad.settings) << widthLoad.problem.bytes();
        EXPECT_EQ(widthLoad.settings->maxMessageLength, width);
    }
}

// Every refusal names the file and what is wrong, and never shows the password,
// not even when the password sits on the broken line.
TEST(SettingsFile, BrokenFilesAreRefusedWithoutShowingThePassword) {
    const std::string pw = "Tr0ub4dor";
    const std::string full = "db.Server=h\ndb.Database=d\ndb.Username=u\ndb.Password=" + pw + "\n";
    const struct {
        std::string text, mustSay;
    } cases[] = {
        {"db.Server=h\ndb.Database=d\ndb.Username=u\n", "db.Password"},
        {"db.Database=d\ndb.Username=u\ndb.Password=" + pw + "\n", "db.Server"},
        {"db.Server=h\ndb.Username=u\ndb.Password=" + pw + "\n", "db.Database"},
        {"db.Server=h\ndb.Database=d\ndb.Password=" + pw + "\n", "db.Username"},
        {full + "db.Pasword=" + pw + "\n", "linha 5"},
        {full + "db.Password " + pw + "\n", "linha 5"},
        // The '=' inside the password makes the line's start look like a key.
        {full + "db.Password " + pw + "=rest\n", "chave desconhecida"},
        {full + "db.Password " + pw + ";x=rest\n", "linha 5"},
        {full + pw + "=x\n" + pw + "=x\n", "linha 5"},
        {full + "db.Password=" + pw + "\n", "db.Password"},
        {full + "db.Port=0\n", "db.Port"},
        {full + "db.Port=65536\n", "db.Port"},
        {full + "db.Port=14x\n", "db.Port"},
        {full + "db.Port=\n", "db.Port"},
        {full + "envio.TamanhoMaximo=0\n", "envio.TamanhoMaximo"},
        {full + "envio.TamanhoMaximo=8001\n", "envio.TamanhoMaximo"},
        {full + "envio.TamanhoMaximo=160c\n", "envio.TamanhoMaximo"},
        {full + "envio.TamanhoMaximo=\n", "envio.TamanhoMaximo"},
        {"", "db.Server"},
    };
    for (const auto& c : cases) {
        const auto load = gateway::parseSettings(c.text, "conf-file");
        EXPECT_FALSE(load.settings) << c.text;
        // "conf-file" is only the label passed to parseSettings; no such file is created.
        EXPECT_NE(load.problem.bytes().find("conf-file"), std::string::npos) << load.problem.bytes();
        EXPECT_NE(load.problem.bytes().find(c.mustSay), std::string::npos) << load.problem.bytes();
        EXPECT_EQ(load.problem.bytes().find(pw), std::string::npos) << load.problem.bytes();
    }
}

// A key that is present with nothing after '=' counts as given, whereas leaving db.Password out is
// refused. db.Port has no such leniency: empty, it is refused.
TEST(SettingsFile, EmptyValuesAreKeptAsEmpty) {
    const auto load = gateway::parseSettings("db.Server=h\ndb.Database=d\ndb.Username=u\ndb.Password=\n", "f");
    ASSERT_TRUE(load.settings) << load.problem.bytes();
    EXPECT_EQ(load.settings->password, "");
}

TEST(SettingsFile, DefaultPathFollowsXdgConfigHome) {
    TempFolder folder;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, because changing the environment may invalidate the pointer
    // getenv returned. From then on the pointer only tells whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    EXPECT_EQ(gateway::defaultSettingsPath(), folder.path() / "remessa" / "remessa.conf");
    // A relative value is not a base directory; the home folder's .config is used.
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    ::setenv("HOME", folder.path().c_str(), 1);
    EXPECT_EQ(gateway::defaultSettingsPath(), folder.path() / ".config" / "remessa" / "remessa.conf");
    ::setenv("HOME", savedHome.c_str(), 1);
    // Unset and empty are different states for a variable, so one that was not there is removed
    // again instead of being set to "".
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
