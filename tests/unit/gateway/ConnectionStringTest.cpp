#include <gtest/gtest.h>

#include <map>
#include <string>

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

// Whatever a value holds, the string says exactly the keys we wrote, and each
// value reads back unchanged.
TEST(ConnectionString, HostileValuesCannotAddOrChangeKeys) {
    const std::string hostile[] = {
        "p;w=d", "}", "a}};DRIVER={Evil", ";PWD={other}", "x}=;{y", "{", "}}}", "", " lead and trail ",
        "\xE7\xE3o", "UID=sa;PWD=sa",
    };
    for (const auto& value : hostile) {
        gateway::ConnectionSettings settings;
        settings.server = "db.example";
        settings.database = value;
        settings.username = value;
        settings.password = value;
        settings.port = 1444;
        settings.tdsVersion = "7.4";
        settings.encryption = "require";

        std::multimap<std::string, std::string> parsed;
        ASSERT_TRUE(parseOdbc(gateway::connectionString(settings), parsed)) << value;
        const std::multimap<std::string, std::string> expected = {
            {"DRIVER", "FreeTDS"}, {"SERVER", "db.example"}, {"PORT", "1444"},     {"DATABASE", value},
            {"UID", value},        {"PWD", value},           {"TDS_Version", "7.4"}, {"Encryption", "require"},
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
        std::multimap<std::string, std::string> parsed;
        ASSERT_TRUE(parseOdbc(gateway::connectionString(settings), parsed));
        EXPECT_EQ(parsed, c.expected) << c.driver;
    }
}

TEST(ConnectionString, DriverComesFirst) {
    gateway::ConnectionSettings settings{"h", "d", "u", "p", "FreeTDS", 1433, "", ""};
    EXPECT_TRUE(gateway::connectionString(settings).starts_with("DRIVER={FreeTDS};"));
}

}  // namespace
