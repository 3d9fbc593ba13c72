#include "gateway/ConnectionSettings.h"

#include <charconv>
#include <map>
#include <string_view>

#include "common/CodePage.h"
#include "common/Trim.h"
#include "common/UserFolders.h"

namespace gateway {
namespace {

constexpr int kHighestPort = 65535;
constexpr int kWidestVarchar = 8000;  // varchar(n) takes n up to 8000

// A whole number from low to high, or nothing.
std::optional<int> numberIn(std::string_view value, int low, int high) {
    int number = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc{} || ptr != value.data() + value.size() || number < low || number > high) return std::nullopt;
    return number;
}

// Double quotes keep blanks at either end of a value (a password may have them).
// Single quotes are the value's own: a password may begin and end with one.
std::string_view withoutDoubleQuotes(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

SettingsLoad refused(common::Cp1252Text problem) {
    return SettingsLoad{std::nullopt, std::move(problem)};
}

common::Cp1252Text lineProblem(int lineNumber, common::Cp1252View fileName, common::Cp1252View what) {
    return "ERRO: linha " + common::Cp1252Text(std::to_string(lineNumber)) + " do arquivo de configuracao " + fileName +
           ": " + what;
}

}  // namespace

std::filesystem::path defaultSettingsPath() {
    return common::settingsFolder() / "remessa.conf";
}

SettingsLoad parseSettings(const std::string& text, common::Cp1252View fileName) {
    ConnectionSettings settings;
    std::map<std::string, std::string*, std::less<>> textKeys = {
        {"db.Server", &settings.server},         {"db.Database", &settings.database},
        {"db.Username", &settings.username},     {"db.Password", &settings.password},
        {"db.Driver", &settings.driver},         {"db.TdsVersion", &settings.tdsVersion},
        {"db.Encryption", &settings.encryption}, {"envio.Horario", &settings.sendingHours},
        {"envio.Dias", &settings.sendingDays},
    };
    const std::string portKey = "db.Port";
    const std::string widthKey = "envio.TamanhoMaximo";
    std::map<std::string, bool, std::less<>> seen;

    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);  // editors' UTF-8 mark
    int lineNumber = 0;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = common::trimmed(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        // Only the key is ever quoted back: the value may be the password.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return refused(lineProblem(lineNumber, fileName, "falta o sinal '=' entre chave e valor"));
        const std::string key(common::trimmed(line.substr(0, equals)));
        const std::string_view value = withoutDoubleQuotes(common::trimmed(line.substr(equals + 1)));
        // An unknown key may be a value typed in the wrong place ("db.Password secret=x"): never shown.
        const bool known = key == portKey || key == widthKey || textKeys.contains(key);
        if (!known) return refused(lineProblem(lineNumber, fileName, "chave desconhecida"));
        if (seen[key])
            return refused(
                lineProblem(lineNumber, fileName, "chave repetida " + codepage::fromUtf8(common::Utf8View(key))));
        seen[key] = true;

        if (key == portKey) {
            const auto port = numberIn(value, 1, kHighestPort);
            if (!port) return refused(lineProblem(lineNumber, fileName, "db.Port deve ser um numero de 1 a 65535"));
            settings.port = *port;
        } else if (key == widthKey) {
            settings.maxMessageLength = numberIn(value, 1, kWidestVarchar);
            if (!settings.maxMessageLength)
                return refused(lineProblem(lineNumber, fileName, "envio.TamanhoMaximo deve ser um numero de 1 a 8000"));
        } else {
            *textKeys.find(key)->second = std::string(value);
        }
    }

    // No built-in values: the four settings of the login must all be there.
    for (const char* required : {"db.Server", "db.Database", "db.Username", "db.Password"}) {
        if (!seen[required])
            return refused("ERRO: falta " + common::Cp1252Text(common::Cp1252View(required)) +
                           " no arquivo de configuracao " + fileName);
    }
    return SettingsLoad{settings, {}};
}

}  // namespace gateway
