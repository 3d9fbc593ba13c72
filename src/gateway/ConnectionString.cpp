/*
 * Turns connection settings into one ODBC connection string. The settings become an ordered list
 * of key and value pairs, which is then joined in one of two ways, chosen by the driver's name.
 * The standard form braces the values and needs no check. The FreeTDS form has to satisfy two
 * parsers that disagree about braces, so both readings are modelled here and each pair is kept
 * only if the string built so far reads back correctly. A value that neither spelling can carry
 * raises UnquotableSetting.
 */
#include "gateway/ConnectionString.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace gateway {
namespace {

using Pair = std::pair<std::string, std::string>;
using Pairs = std::vector<Pair>;

// Matches anywhere in the text and in any letter case, so a driver name such as "FreeTDS" and a
// library path ending in "libtdsodbc.so" both count.
bool isFreeTdsDriver(std::string_view driver) {
    std::string lower(driver);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("freetds") != std::string::npos || lower.find("tdsodbc") != std::string::npos;
}

// ODBC's standard reading, as the driver manager does it: a braced value ends at
// a lone '}', "}}" stands for '}', and reading goes on right after the brace.
Pairs readStandard(std::string_view text) {
    Pairs pairs;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ';') {
            ++at;
            continue;
        }
        const auto equals = text.find('=', at);
        const auto semicolon = text.find(';', at);
        if (equals == std::string_view::npos) break;
        // With no ';' left, semicolon is npos, the largest value, so the test fails and the last
        // pair is still read.
        if (semicolon < equals) {  // a piece without '=' says nothing
            at = semicolon + 1;
            continue;
        }
        std::string key(text.substr(at, equals - at));
        at = equals + 1;
        std::string value;
        if (at < text.size() && text[at] == '{') {
            ++at;
            while (at < text.size()) {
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
            const auto end = std::min(text.find(';', at), text.size());
            value = std::string(text.substr(at, end - at));
            at = end;
        }
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

// FreeTDS's reading: a braced value runs to the first "};" (or to the end of the
// string, its last brace included), with nothing undone inside; a bare one to ';'.
Pairs readFreeTds(std::string_view text) {
    Pairs pairs;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ';') ++at;
        // Unlike readStandard, a piece without '=' is not dropped: the key runs on to the next
        // '=', so "a;b=1" gives the key "a;b".
        const auto equals = text.find('=', at);
        if (equals == std::string_view::npos) break;
        std::string key(text.substr(at, equals - at));
        at = equals + 1;
        std::size_t end = std::string_view::npos;
        if (at < text.size() && text[at] == '{') {
            ++at;
            end = text.find("};", at);
        } else {
            end = text.find(';', at);
        }
        // No terminator was found, so the value takes the rest: "{abc}" at the very end reads as
        // "abc}", while "{abc};" reads as "abc".
        if (end == std::string_view::npos) end = text.size();
        pairs.emplace_back(std::move(key), std::string(text.substr(at, end - at)));
        at = end;
        // After a braced value, end is at the '}' of "};", so two characters are passed; after a
        // bare one only the ';' is.
        if (at < text.size() && text[at] == '}') ++at;
        if (at < text.size()) ++at;
    }
    return pairs;
}

// Braces even plain values, so a ';' or '=' inside one cannot start a new pair.
std::string joinStandard(const Pairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out += ';';
        out += key + '=' + odbcBraced(value);
    }
    return out;
}

// Whether the driver manager reads the same keys in the same order, with every
// value unchanged but the string's very last: it acts only on DRIVER, which comes first.
bool managerReadsTheSame(const Pairs& intended, const Pairs& read, bool endOfString) {
    if (read.size() != intended.size()) return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].first != intended[i].first) return false;
        // A last value "a}b" written as "{a}b};" reads as "a" here and as "a}b" in FreeTDS. That
        // is accepted only once the string is complete, because earlier in the list it would put
        // the pairs after it at risk.
        const bool mayDiffer = endOfString && i + 1 == read.size();
        if (!mayDiffer && read[i].second != intended[i].second) return false;
    }
    return true;
}

// Gives the error text the name of the setting instead of the ODBC key, for example "db.Password"
// for "PWD". A key outside the table is returned as it is.
std::string settingName(const std::string& key) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"DRIVER", "db.Driver"},          {"SERVER", "db.Server"},         {"PORT", "db.Port"},
        {"DATABASE", "db.Database"},      {"UID", "db.Username"},          {"PWD", "db.Password"},
        {"TDS_Version", "db.TdsVersion"}, {"Encryption", "db.Encryption"},
    };
    for (const auto& [odbcKey, name] : kNames)
        if (odbcKey == key) return std::string(name);
    return key;
}

// Adds one pair at a time, trying the braced spelling first and then the bare one, and reads the
// whole trial string back with both parsers. "a;b" passes braced. "a}b" before the last place
// fails braced, since the manager would stop at "a", but passes bare. "a};b" fails both ways and
// throws.
std::string joinFreeTds(const Pairs& pairs) {
    std::string out;
    Pairs written;
    for (const auto& pair : pairs) {
        written.push_back(pair);
        bool placed = false;
        // Every pair ends in ';': FreeTDS keeps the brace of a braced value at the very end.
        for (const std::string& candidate : {"{" + pair.second + "};", pair.second + ";"}) {
            const std::string trial = out + pair.first + "=" + candidate;
            const bool endOfString = written.size() == pairs.size();
            if (readFreeTds(trial) == written && managerReadsTheSame(written, readStandard(trial), endOfString)) {
                out = trial;
                placed = true;
                break;
            }
        }
        if (!placed)
            throw UnquotableSetting("ERRO: o valor de " + settingName(pair.first) +
                                    " tem caracteres que o driver FreeTDS nao aceita juntos (';' com '}')");
    }
    return out;
}

}  // namespace

// Doubles each '}' so that readStandard gets the value back: "a}b" becomes "{a}}b}".
std::string odbcBraced(std::string_view value) {
    std::string out = "{";
    for (const char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

// DRIVER goes first in both forms. The port is a pair of its own for FreeTDS but part of SERVER
// otherwise, as in "host,1433", and the encryption key differs too. Empty optional settings are
// left out.
std::string connectionString(const ConnectionSettings& settings) {
    const std::string port = std::to_string(settings.port);
    Pairs pairs = {{"DRIVER", settings.driver}};
    if (isFreeTdsDriver(settings.driver)) {
        pairs.insert(
            pairs.end(),
            {{"SERVER", settings.server}, {"PORT", port}, {"DATABASE", settings.database}, {"UID", settings.username}});
        if (!settings.tdsVersion.empty()) pairs.emplace_back("TDS_Version", settings.tdsVersion);
        if (!settings.encryption.empty()) pairs.emplace_back("Encryption", settings.encryption);
        // FreeTDS takes the packet size from here only, not from SQL_ATTR_PACKET_SIZE.
        pairs.emplace_back("PacketSize", std::to_string(kRequestedPacketSize));
        // The password must stay last: only the final value may be read differently by the driver
        // manager, which leaves the password the widest choice of characters.
        pairs.emplace_back("PWD", settings.password);
        return joinFreeTds(pairs);
    }
    pairs.insert(pairs.end(), {{"SERVER", settings.server + "," + port},
                               {"DATABASE", settings.database},
                               {"UID", settings.username},
                               {"PWD", settings.password}});
    if (!settings.encryption.empty()) pairs.emplace_back("Encrypt", settings.encryption);
    return joinStandard(pairs);
}

}  // namespace gateway
