/*
 * Gives a test a real TCP endpoint that can be logged in to with known credentials. Building the
 * struct configures and starts the server, then registers the API user. After that, writeSettings
 * puts the port the server returned, the database and the login into a file, and a connection made
 * from that file reaches this server. The constants are shared by the server's configuration and
 * the file, so the two agree unless a test passes another password.
 */
#pragma once
// The message-store simulator on a loopback port, one API user in it, and a
// settings file (owner-only) that points the tool at it.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "sim/MessageStoreServer.h"

namespace dispatch::test {

// Member order matters: port is initialised by calling start on server, so server must stay
// declared first.
struct SimulatedStore {
    static constexpr const char* kLogin = "remessa";
    static constexpr const char* kLoginPassword = "s3cr3t-login";
    static constexpr const char* kDatabase = "mensageria";
    static constexpr const char* kCelular = "11999990000";
    static constexpr const char* kSenhaApi = "api-senha";
    static constexpr const char* kNome = "Ana Operadora";
    static constexpr std::int64_t kCodigo = 7;
    static constexpr std::int64_t kCodigoCliente = 12;

    sim::MessageStoreServer server{config()};
    std::uint16_t port = server.start("127.0.0.1", 0);

    // Member initialisers run before this body, so the user is added to a server that has already
    // started.
    SimulatedStore() {
        sim::ApiUser user;
        user.celular = kCelular;
        user.senhaApi = kSenhaApi;
        user.codigo = kCodigo;
        user.codigoCliente = kCodigoCliente;
        user.nome = kNome;
        server.store().addApiUser(user);
    }

    // Writes the settings file with mode 0600; loginPassword lets a test make the login fail.
    void writeSettings(const std::filesystem::path& file, const std::string& loginPassword = kLoginPassword) const {
        std::filesystem::create_directories(file.parent_path());
        {
            // The inner block closes the stream, flushing the text before the mode is changed.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << "db.Server = 127.0.0.1\n"
                << "db.Port = " << port << "\n"
                << "db.Database = " << kDatabase << "\n"
                << "db.Username = " << kLogin << "\n"
                << "db.Password = " << loginPassword << "\n";
            if (!out) throw std::runtime_error("cannot write the settings file");
        }
        if (::chmod(file.c_str(), 0600) != 0) throw std::runtime_error("cannot make the settings file owner-only");
    }

private:
    // Static because it runs while server is being initialised, before the object is complete.
    static sim::Config config() {
        sim::Config config;
        config.logins.push_back({kLogin, kLoginPassword, kDatabase});
        config.databases.push_back(kDatabase);
        return config;
    }
};

}  // namespace dispatch::test
