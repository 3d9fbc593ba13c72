#pragma once
// The message store's data: vexa_usuario and the received cliente_NewDoc calls, in SQLite.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct ApiUser {
    std::string celular;
    std::string senhaApi;
    std::string mestre = "A";
    std::string bloqueado = "N";
    std::optional<std::int64_t> codigo;
    std::optional<std::int64_t> codigoCliente;
    std::optional<std::string> nome;
};

// One committed cliente_NewDoc call, with its twelve arguments.
struct NewDocCall {
    std::int64_t sequence = 0;  // order of arrival across the server, from 1
    std::int32_t session = 0;   // SPID of the session that made it
    std::int64_t batch = 0;     // server-wide number of the SQL batch that carried it
    std::int64_t customerCode = 0;
    std::int64_t userCode = 0;
    std::string sendAt;    // argument 3: "0" for the number 0, else the text as received
    std::string sendDate;  // what @data_envio became: yyyy-mm-dd hh:mm:ss.fff (1900-01-01 for 0)
    std::string arg4, arg5;
    std::string message;
    std::string phone;
    std::string arg8;
    std::int64_t arg9 = 0;
    std::string arg10, arg11, arg12;
};

class Store {
public:
    explicit Store(const std::string& path);  // ":memory:" or a file; creates the schema when missing
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void addApiUser(const ApiUser& user);
    // The same, in place of any row with the same celular: a restart on the same store keeps one.
    void putApiUser(const ApiUser& user);
    void dropApiUserTable();  // so that tests can see the tool face a missing table

    std::vector<NewDocCall> calls() const;  // committed calls in order of arrival
    std::int64_t lastSession() const;       // the highest session number of a committed call; 0 for none
    std::int64_t lastBatch() const;         // the same for batch numbers

    struct Impl;
    Impl& impl();  // for the engine

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
