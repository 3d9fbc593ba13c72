#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gateway/ConnectionString.h"

namespace {

// Reads a connection string the way ODBC defines it, independently of the writer:
// KEY=value or KEY={value with }} for a closing brace}, pairs split by ';'.
// Returns false on anything malformed.
bool parseOdbc(const std::string& text, std::multimap<std::string, std::string>& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto equals = text.find('=', at);
        if (equals == std::string::npos) return false;
        const std::string key = text.substr(at, equals - at);
        at = equals + 1;
        std::string value;
        if (at < text.size() && text[at] == '{') {
            ++at;
            for (;;) {
                if (at >= text.size()) return false;
                if (text[at] == '}') {
                    if (at + 1 < text.size() && text[at + 1] == '}') {
                        value += '}';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at++];
            }
        } else {
            const auto end = text.find(';', at);
            value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? text.size() : end;
        }
        out.emplace(key, value);
        if (at < text.size()) {
            if (text[at] != ';') return false;
            ++at;
        }
    }
    return true;
}

TEST(OdbcBraced, WrapsInBracesAndDoublesClosingBraces) {
    const struct {
        std::string value, expected;
    } cases[] = {
        {"", "{}"},
        {"plain", "{plain}"},
        {"a;b=c", "{a;b=c}"},
        {"}", "{}}}"},
        {"{x}", "{{x}}}"},
        {"}}", "{}}}}}"},
        {" blanks ", "{ blanks }"},
    };
    for (const auto& c : cases) EXPECT_EQ(gateway::odbcBraced(c.value), c.expected) << c.value;
}

// FreeTDS's own reading: a braced value runs to the first "};" (to the end of
// the string, last brace included), nothing inside is undone; a bare one to ';'.
std::multimap<std::string, std::string> parseFreeTds(const std::string& text) {
    std::multimap<std::string, std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ';') ++at;
        const auto equals = text.find('=', at);
        if (equals == std::string::npos) break;
        const std::string key = text.substr(at, equals - at);
        at = equals + 1;
        const bool braced = at < text.size() && text[at] == '{';
        if (braced) ++at;
        auto end = text.find(braced ? "};" : ";", at);
        if (end == std::string::npos) end = text.size();
        out.emplace(key, text.substr(at, end - at));
        at = end + (braced ? 2 : 1);
    }
    return out;
}

// The keys the driver manager sees, in order: it reads ODBC's standard quoting
// and, after a braced value's closing brace, reads on at once.
std::vector<std::string> managerKeys(const std::string& text) {
    std::vector<std::string> keys;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ';') {
            ++at;
            continue;
        }
        const auto equals = text.find('=', at);
        if (equals == std::string::npos) break;
        if (const auto semicolon = text.find(';', at); semicolon < equals) {
            at = semicolon + 1;
            continue;
        }
        keys.push_back(text.substr(at, equals - at));
        at = equals + 1;
        if (at < text.size() && text[at] == '{') {
            for (++at; at < text.size(); ++at) {
                if (text[at] != '}') continue;
                if (at + 1 < text.size() && text[at + 1] == '}') {
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
        } else {
            at = std::min(text.find(';', at), text.size());
        }
    }
    return keys;
}

gateway::ConnectionSettings freeTdsSettings() {
    return {"db.example", "mensagens", "remessa", "pw", "FreeTDS", 1444, "7.4", "require"};
}

// Through FreeTDS, a value either reaches the driver exactly, with the driver
// manager seeing our keys and no other, or the setting is refused by name.
TEST(ConnectionString, FreeTdsGetsEveryPasswordExactlyOrRefusesIt) {
    const struct {
        std::string password;
        bool accepted;
    } cases[] = {
        {";={}", true},           {"Sq;l=P{w}}d", true},   {"p;w=d", true},        {"}", true},
        {"}{}}{", true},          {"{", true},             {"", true},             {" lead and trail ", true},
        {"x}DRIVER={Nope", true}, {"x}DRIVER=Nope", true}, {"a}b;c", true},        {";PWD={other}", true},
        {"UID=sa;PWD=sa", true},  {"\xE7\xE3o", true},     {"x};y", false},        {"a}};DRIVER={Evil", false},
        {"};", false},            {"a}=b;c};DSN=x", false},
    };
    for (const auto& c : cases) {
        auto settings = freeTdsSettings();
        settings.password = c.password;
        std::string text;
        try {
            text = gateway::connectionString(settings);
        } catch (const gateway::UnquotableSetting& refused) {
            EXPECT_FALSE(c.accepted) << c.password << " refused";
            EXPECT_NE(std::string(refused.what()).find("db.Password"), std::string::npos);
            if (!c.password.empty()) {
                EXPECT_EQ(std::string(refused.what()).find(c.password), std::string::npos);
            }
            continue;
        }
        EXPECT_TRUE(c.accepted) << c.password << " accepted as " << text;
        const std::multimap<std::string, std::string> expected = {
            {"DRIVER", "FreeTDS"}, {"SERVER", "db.example"}, {"PORT", "1444"},       {"DATABASE", "mensagens"},
            {"UID", "remessa"},    {"PWD", c.password},       {"TDS_Version", "7.4"}, {"Encryption", "require"},
        };
        EXPECT_EQ(parseFreeTds(text), expected) << text;
        const std::vector<std::string> keys = {"DRIVER", "SERVER", "PORT", "DATABASE", "UID", "TDS_Version", "Encryption", "PWD"};
        EXPECT_EQ(managerKeys(text), keys) << text;
    }
}

// Before the password, a value must read the same for both, or it is refused.
TEST(ConnectionString, FreeTdsRefusesAnEarlierValueBothCannotRead) {
    const struct {
        std::string database;
        bool accepted;
    } cases[] = {
        {"a;b", true}, {"a}b", true}, {"{x", true}, {"a}b;c", false}, {"x};DRIVER={Evil}", false},
    };
    for (const auto& c : cases) {
        auto settings = freeTdsSettings();
        settings.database = c.database;
        try {
            const auto text = gateway::connectionString(settings);
            EXPECT_TRUE(c.accepted) << text;
            const auto parsed = parseFreeTds(text);
            ASSERT_EQ(parsed.count("DATABASE"), 1u) << text;
            EXPECT_EQ(parsed.find("DATABASE")->second, c.database) << text;
            EXPECT_EQ(managerKeys(text).size(), 8u) << text;
        } catch (const gateway::UnquotableSetting& refused) {
            EXPECT_FALSE(c.accepted) << c.database;
            EXPECT_NE(std::string(refused.what()).find("db.Database"), std::string::npos);
        }
    }
}

// Microsoft's driver reads the standard quoting: every value reads back unchanged.
TEST(ConnectionString, StandardQuotingKeepsHostileValuesWhole) {
    const std::string hostile[] = {
        "p;w=d", "}", "a}};DRIVER={Evil", ";PWD={other}", "x}=;{y", "{", "}}}", "", " lead and trail ",
        "\xE7\xE3o", "UID=sa;PWD=sa", "x};y",
    };
    for (const auto& value : hostile) {
        gateway::ConnectionSettings settings{"db.example", value, value, value, "ODBC Driver 18 for SQL Server", 1444, "", "yes"};
        std::multimap<std::string, std::string> parsed;
        ASSERT_TRUE(parseOdbc(gateway::connectionString(settings), parsed)) << value;
        const std::multimap<std::string, std::string> expected = {
            {"DRIVER", "ODBC Driver 18 for SQL Server"}, {"SERVER", "db.example,1444"}, {"DATABASE", value},
            {"UID", value}, {"PWD", value}, {"Encrypt", "yes"},
        };
        EXPECT_EQ(parsed, expected) << value;
    }
}

TEST(ConnectionString, DriverDecidesTheKeysForPortAndEncryption) {
    const struct {
        std::string driver, tdsVersion, encryption;
        std::multimap<std::string, std::string> expected;
    } cases[] = {
        {"FreeTDS", "", "", {{"DRIVER", "FreeTDS"}, {"SERVER", "h"}, {"PORT", "1433"}, {"DATABASE", "d"}, {"UID", "u"}, {"PWD", "p"}}},
        {"ODBC Driver 18 for SQL Server", "7.4", "yes",
         {{"DRIVER", "ODBC Driver 18 for SQL Server"}, {"SERVER", "h,1433"}, {"DATABASE", "d"}, {"UID", "u"}, {"PWD", "p"}, {"Encrypt", "yes"}}},
        {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "7.3", "off",
         {{"DRIVER", "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"}, {"SERVER", "h"}, {"PORT", "1433"}, {"DATABASE", "d"},
          {"UID", "u"}, {"PWD", "p"}, {"TDS_Version", "7.3"}, {"Encryption", "off"}}},
    };
    for (const auto& c : cases) {
        gateway::ConnectionSettings settings{"h", "d", "u", "p", c.driver, 1433, c.tdsVersion, c.encryption};
        const auto text = gateway::connectionString(settings);
        std::multimap<std::string, std::string> parsed;
        if (c.expected.count("PORT") == 1) {
            parsed = parseFreeTds(text);
        } else {
            ASSERT_TRUE(parseOdbc(text, parsed)) << text;
        }
        EXPECT_EQ(parsed, c.expected) << c.driver;
    }
}

TEST(ConnectionString, DriverComesFirst) {
    gateway::ConnectionSettings settings{"h", "d", "u", "p", "FreeTDS", 1433, "", ""};
    EXPECT_TRUE(gateway::connectionString(settings).starts_with("DRIVER={FreeTDS};"));
}

}  // namespace
