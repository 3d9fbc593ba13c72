#pragma once
// The simulator as a library: a TDS server on loopback over the engine and the store.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/Config.h"
#include "sim/Engine.h"
#include "sim/Faults.h"
#include "sim/ServerLimits.h"
#include "sim/Store.h"

namespace sim {

struct ServerOptions {
    bool logToStderr = true;   // one line per session event (login, refusal, malformed request)
    ServerLimits limits = {};  // firstSpid is taken past the sessions the store already holds
};

class MessageStoreServer {
public:
    explicit MessageStoreServer(Config config, ServerOptions options = {});
    ~MessageStoreServer();  // stops

    // Binds and starts serving; port 0 takes an ephemeral port. Returns the bound port.
    std::uint16_t start(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
    void stop();  // closes the listener and every session (open transactions roll back)
    std::uint16_t port() const;

    Store& store();
    Faults& faults();
    Engine& engine();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
