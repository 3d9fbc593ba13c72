#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gateway/ConnectionString.h"

namespace {

TEST(OdbcBraced, WrapsInBracesAndDoublesClosingBraces) {
    const struct {
        std::string value, expected;
    } cases[] = {
        {"", "{}"},        {"plain", "{plain}"}, {"a;b=c", "{a;b=c}"},       {"}", "{}}}"},
        {"{x}", "{{x}}}"}, {"}}", "{}}}}}"},     {" blanks ", "{ blanks }"},
    };
    for (const auto& c : cases) EXPECT_EQ(gateway::odbcBraced(c.value), c.expected) << c.value;
}

gateway::ConnectionSettings freeTdsSettings() {
    return {"db.example", "mensagens", "remessa", "pw", "FreeTDS", 1444, "7.4", "require"};
}

// What each driver reads is pinned by the exact text. FreeTDS reads a braced value
// up to the first "};" and undoes nothing inside; the driver manager in front of it
// ends a braced value at a lone '}' ("}}" is one '}') and reads on right after it.
// So a value goes braced when the first "};" of "{value};" is its own end and the
// manager sees no key of its own inside; bare when it holds no ';'; else refused.
constexpr const char* kFreeTdsHead =
    "DRIVER={FreeTDS};SERVER={db.example};PORT={1444};DATABASE={mensagens};UID={remessa};"
    "TDS_Version={7.4};Encryption={require};PacketSize={32767};";

TEST(ConnectionString, FreeTdsGetsEveryPasswordExactlyOrRefusesIt) {
    const struct {
        std::string password;
        std::optional<std::string> written;  // after "PWD="; nullopt: refused
    } cases[] = {
        {";={}", "{;={}};"},
        {"Sq;l=P{w}}d", "{Sq;l=P{w}}d};"},  // FreeTDS keeps "}}"; the manager reads it as one '}'
        {"p;w=d", "{p;w=d};"},
        {"}", "{}};"},
        {"}{}}{", "{}{}}{};"},
        {"{", "{{};"},
        {"", "{};"},
        {" lead and trail ", "{ lead and trail };"},
        {"x}DRIVER={Nope", "x}DRIVER={Nope;"},  // braced, the manager would read a DRIVER key after "x}"
        {"x}DRIVER=Nope", "x}DRIVER=Nope;"},
        {"a}b;c", "{a}b;c};"},  // the manager ends it at "a}", but nothing after it is a key
        {";PWD={other}", "{;PWD={other}};"},
        {"UID=sa;PWD=sa", "{UID=sa;PWD=sa};"},
        {"\xE7\xE3o", "{\xE7\xE3o};"},
        {"x};y", std::nullopt},  // braced, FreeTDS stops at "x"; bare, at "x}"
        {"a}};DRIVER={Evil", std::nullopt},
        {"};", std::nullopt},
        {"a}=b;c};DSN=x", std::nullopt},
    };
    for (const auto& c : cases) {
        auto settings = freeTdsSettings();
        settings.password = c.password;
        try {
            const std::string text = gateway::connectionString(settings);
            ASSERT_TRUE(c.written.has_value()) << c.password << " accepted as " << text;
            EXPECT_EQ(text, std::string(kFreeTdsHead) + "PWD=" + *c.written) << c.password;
        } catch (const gateway::UnquotableSetting& refused) {
            EXPECT_FALSE(c.written.has_value()) << c.password << " refused";
            EXPECT_NE(std::string(refused.what()).find("db.Password"), std::string::npos);
            if (!c.password.empty()) {
                EXPECT_EQ(std::string(refused.what()).find(c.password), std::string::npos);
            }
        }
    }
}

// Before the password, a value must read the same for both, or it is refused.
TEST(ConnectionString, FreeTdsRefusesAnEarlierValueBothCannotRead) {
    const struct {
        std::string database;
        std::optional<std::string> written;  // after "DATABASE="; nullopt: refused
    } cases[] = {
        {"a;b", "{a;b};"}, {"a}b", "a}b;"},  // braced, the manager would read the value as "a"
        {"{x", "{{x};"},   {"a}b;c", std::nullopt}, {"x};DRIVER={Evil}", std::nullopt},
    };
    for (const auto& c : cases) {
        auto settings = freeTdsSettings();
        settings.database = c.database;
        try {
            const auto text = gateway::connectionString(settings);
            ASSERT_TRUE(c.written.has_value()) << text;
            EXPECT_EQ(text, "DRIVER={FreeTDS};SERVER={db.example};PORT={1444};DATABASE=" + *c.written +
                                "UID={remessa};TDS_Version={7.4};Encryption={require};PacketSize={32767};PWD={pw};")
                << c.database;
        } catch (const gateway::UnquotableSetting& refused) {
            EXPECT_FALSE(c.written.has_value()) << c.database;
            EXPECT_NE(std::string(refused.what()).find("db.Database"), std::string::npos);
        }
    }
}

// Microsoft's driver reads the standard quoting: every value braced, each '}' doubled.
TEST(ConnectionString, StandardQuotingKeepsHostileValuesWhole) {
    const struct {
        std::string value, braced;
    } cases[] = {
        {"p;w=d", "{p;w=d}"},
        {"}", "{}}}"},
        {"a}};DRIVER={Evil", "{a}}}};DRIVER={Evil}"},
        {";PWD={other}", "{;PWD={other}}}"},
        {"x}=;{y", "{x}}=;{y}"},
        {"{", "{{}"},
        {"}}}", "{}}}}}}}"},
        {"", "{}"},
        {" lead and trail ", "{ lead and trail }"},
        {"\xE7\xE3o", "{\xE7\xE3o}"},
        {"UID=sa;PWD=sa", "{UID=sa;PWD=sa}"},
        {"x};y", "{x}};y}"},
    };
    for (const auto& c : cases) {
        gateway::ConnectionSettings settings{"db.example", c.value, c.value, c.value, "ODBC Driver 18 for SQL Server",
                                             1444,         "",      "yes"};
        EXPECT_EQ(gateway::connectionString(settings),
                  "DRIVER={ODBC Driver 18 for SQL Server};SERVER={db.example,1444};DATABASE=" + c.braced +
                      ";UID=" + c.braced + ";PWD=" + c.braced + ";Encrypt={yes}")
            << c.value;
    }
}

TEST(ConnectionString, DriverDecidesTheKeysForPortAndEncryption) {
    const struct {
        std::string driver, tdsVersion, encryption, expected;
    } cases[] = {
        {"FreeTDS", "", "", "DRIVER={FreeTDS};SERVER={h};PORT={1433};DATABASE={d};UID={u};PacketSize={32767};PWD={p};"},
        {"ODBC Driver 18 for SQL Server", "7.4", "yes",
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={h,1433};DATABASE={d};UID={u};PWD={p};Encrypt={yes}"},
        {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "7.3", "off",
         "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};SERVER={h};PORT={1433};DATABASE={d};UID={u};"
         "TDS_Version={7.3};Encryption={off};PacketSize={32767};PWD={p};"},
    };
    for (const auto& c : cases) {
        gateway::ConnectionSettings settings{"h", "d", "u", "p", c.driver, 1433, c.tdsVersion, c.encryption};
        EXPECT_EQ(gateway::connectionString(settings), c.expected) << c.driver;
    }
}

TEST(ConnectionString, DriverComesFirst) {
    gateway::ConnectionSettings settings{"h", "d", "u", "p", "FreeTDS", 1433, "", ""};
    EXPECT_TRUE(gateway::connectionString(settings).starts_with("DRIVER={FreeTDS};"));
}

}  // namespace
