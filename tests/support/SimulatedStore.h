#pragma once
// The message-store simulator in this process on a loopback port, with a SQL login
// and an API user in it, and the settings file (owner-only) that points the tool at it.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/MessageStoreServer.h"

namespace testing_support {

class SimulatedStore {
public:
    static constexpr const char* kLogin = "remessa";
    static constexpr const char* kLoginPassword = "s3cr3t-login";
    static constexpr const char* kDatabase = "mensageria";
    static constexpr const char* kCelular = "11999990000";
    static constexpr const char* kSenhaApi = "api-senha";
    static constexpr const char* kNome = "Ana Operadora";
    static constexpr std::int64_t kCodigo = 7;
    static constexpr std::int64_t kCodigoCliente = 12;

    struct Options {
        std::string loginPassword = kLoginPassword;
        std::string database = kDatabase;
        std::vector<std::string> otherDatabases;
        std::vector<sim::Login> otherLogins;
        bool caseSensitive = false;
        bool apiUser = true;                  // the API user kCelular / kSenhaApi
        std::string language = "us_english";  // the login's default language
        // As if no client named a language at login, so that the default above holds for FreeTDS too.
        bool ignoreClientLanguage = false;
    };

    // What the settings file says; port 0 is the simulator's.
    struct Settings {
        std::string server = "127.0.0.1";
        std::string database = kDatabase;
        std::string username = kLogin;
        std::string password = kLoginPassword;
        std::uint16_t port = 0;
    };

    SimulatedStore() : SimulatedStore(Options{}) {}
    // The port that start() returns is kept, because writeSettings() puts it in the file whenever
    // Settings::port is 0.
    explicit SimulatedStore(const Options& options) : server(config(options)), port(server.start("127.0.0.1", 0)) {
        // Without the API user the SQL login still exists, so a test can get as far as the
        // database and find no such user there.
        if (!options.apiUser) return;
        sim::ApiUser user;
        user.celular = kCelular;
        user.senhaApi = kSenhaApi;
        user.codigo = kCodigo;
        user.codigoCliente = kCodigoCliente;
        user.nome = kNome;
        server.store().addApiUser(user);
    }

    // Must stay declared before port: members are initialised in declaration order, and port's
    // initialiser calls start() on this server.
    sim::MessageStoreServer server;
    std::uint16_t port;

    // Writes the settings file with mode 0600; loginPassword lets a test make the login fail.
    void writeSettings(const std::filesystem::path& file, const std::string& loginPassword = kLoginPassword) const {
        Settings values;
        values.password = loginPassword;
        writeSettings(file, values);
    }
    void writeSettings(const std::filesystem::path& file, const Settings& values) const {
        // The settings path may lie in a configuration folder that is still empty, and opening a
        // stream creates no folders.
        std::filesystem::create_directories(file.parent_path());
        {
            // The inner block closes the stream, and so flushes it, before the mode is changed.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << "db.Server = " << values.server << "\n"
                << "db.Port = " << (values.port == 0 ? port : values.port) << "\n"
                << "db.Database = " << values.database << "\n"
                << "db.Username = " << values.username << "\n"
                << "db.Password = " << values.password << "\n";
            if (!out) throw std::runtime_error("cannot write the settings file");
        }
        // Set explicitly because a newly created file gets its mode from the umask, and a file
        // that was already there keeps its old one.
        if (::chmod(file.c_str(), 0600) != 0) throw std::runtime_error("cannot make the settings file owner-only");
    }

private:
    static sim::Config config(const Options& options) {
        sim::Config config;
        config.logins.push_back({kLogin, options.loginPassword, options.database, options.language});
        config.logins.insert(config.logins.end(), options.otherLogins.begin(), options.otherLogins.end());
        config.databases = options.otherDatabases;
        config.databases.push_back(options.database);
        config.caseSensitive = options.caseSensitive;
        config.ignoreClientLanguage = options.ignoreClientLanguage;
        return config;
    }
};

}  // namespace testing_support
