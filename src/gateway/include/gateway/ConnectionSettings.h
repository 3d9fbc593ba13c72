#pragma once
// Where the message store is and how to log in to it.
#include <filesystem>
#include <optional>
#include <string>

#include "common/Text.h"

namespace gateway {

// Texts are UTF-8, as read from the settings file: plain strings, since only the
// connection string takes them, and it takes UTF-8.
struct ConnectionSettings {
    std::string server, database, username, password;
    std::string driver = "FreeTDS";
    int port = 1433;
    std::string tdsVersion;  // empty: the driver's own choice
    std::string encryption;  // empty: the driver's own choice
    // The sending hours, as written (envio.Horario, envio.Dias); empty when not set.
    std::string sendingHours = {};
    std::string sendingDays = {};
    // envio.TamanhoMaximo: the longest message the store keeps whole (its parameter's or
    // column's width), for the pre-send check; unset by default.
    std::optional<int> maxMessageLength = {};
};

// $XDG_CONFIG_HOME/remessa/remessa.conf, or ~/.config/remessa/remessa.conf.
std::filesystem::path defaultSettingsPath();

// The outcome of reading a settings file: the settings, or the one log line saying
// what is wrong. The line never holds the password.
struct SettingsLoad {
    std::optional<ConnectionSettings> settings;
    common::Cp1252Text problem;
};

SettingsLoad loadSettingsFile(const std::filesystem::path& file);

// The key=value text of a settings file; `fileName` only names it in problems.
SettingsLoad parseSettings(const std::string& text, common::Cp1252View fileName);

}  // namespace gateway
