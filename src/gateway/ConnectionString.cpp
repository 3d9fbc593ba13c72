#include "gateway/ConnectionString.h"

#include <algorithm>
#include <cctype>

namespace gateway {
namespace {

bool isFreeTdsDriver(std::string_view driver) {
    std::string lower(driver);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("freetds") != std::string::npos || lower.find("tdsodbc") != std::string::npos;
}

void add(std::string& out, std::string_view key, std::string_view value) {
    if (!out.empty()) out += ';';
    out += key;
    out += '=';
    out += odbcBraced(value);
}

}  // namespace

std::string odbcBraced(std::string_view value) {
    std::string out = "{";
    for (const char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

std::string connectionString(const ConnectionSettings& settings) {
    std::string out;
    add(out, "DRIVER", settings.driver);
    const std::string port = std::to_string(settings.port);
    if (isFreeTdsDriver(settings.driver)) {
        add(out, "SERVER", settings.server);
        add(out, "PORT", port);
    } else {
        add(out, "SERVER", settings.server + "," + port);
    }
    add(out, "DATABASE", settings.database);
    add(out, "UID", settings.username);
    add(out, "PWD", settings.password);
    if (isFreeTdsDriver(settings.driver)) {
        if (!settings.tdsVersion.empty()) add(out, "TDS_Version", settings.tdsVersion);
        if (!settings.encryption.empty()) add(out, "Encryption", settings.encryption);
    } else if (!settings.encryption.empty()) {
        add(out, "Encrypt", settings.encryption);
    }
    return out;
}

}  // namespace gateway
