/*
 * Builds the store, the engine and the TDS server as one unit and owns them all. Connections reach
 * the engine through EngineBackend, which forwards logins and session openings. Engine and server
 * share one Faults object, so a fault set through faults() is visible to both. The references
 * handed out last only as long as the MessageStoreServer.
 */
#include "sim/MessageStoreServer.h"

#include "ServerLog.h"
#include "SessionBackend.h"
#include "TdsServer.h"

namespace sim {
namespace {

class EngineBackend : public tds::SessionBackend {
public:
    explicit EngineBackend(Engine& engine) : engine_(engine) {}
    LoginResult login(const LoginRequest& request) override { return engine_.login(request); }
    std::unique_ptr<SqlSession> openSession(std::int32_t spid, const std::string& user, const std::string& database,
                                            const std::string& language) override {
        return engine_.openSession(spid, user, database, language);
    }
    std::string serverName() const override { return engine_.config().serverName; }

private:
    Engine& engine_;
};

// Session numbers go on from those a store file already holds, so its calls stay apart by session.
ServerLimits withFreshSpids(ServerLimits limits, const Store& store) {
    // With firstSpid 51 and a last session of 60, numbering starts at 61. A last session below
    // firstSpid changes nothing, nor does 65535, after which no 16-bit number is left.
    const std::int64_t last = store.lastSession();
    if (last >= limits.firstSpid && last < 65535) limits.firstSpid = static_cast<std::uint16_t>(last + 1);
    return limits;
}

}  // namespace

struct MessageStoreServer::Impl {
    // Members are built in the order of their declaration, so the store is already open when
    // withFreshSpids() reads it.
    Impl(Config c, ServerOptions options)
        : store(c.storePath),
          engine(c, store, faults),
          backend(engine),
          log(!options.logToStderr),
          server(backend, &faults, log, withFreshSpids(options.limits, store)) {}
    Store store;
    Faults faults;
    Engine engine;
    EngineBackend backend;
    tds::ServerLog log;
    tds::TdsServer server;  // last: stops before the engine and store go
};

MessageStoreServer::MessageStoreServer(Config config, ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(config), options)) {}

MessageStoreServer::~MessageStoreServer() {
    stop();
}

std::uint16_t MessageStoreServer::start(const std::string& host, std::uint16_t port) {
    return impl_->server.start(host, port);
}

void MessageStoreServer::stop() {
    impl_->server.stop();
}

std::uint16_t MessageStoreServer::port() const {
    return impl_->server.port();
}

Store& MessageStoreServer::store() {
    return impl_->store;
}
Faults& MessageStoreServer::faults() {
    return impl_->faults;
}
Engine& MessageStoreServer::engine() {
    return impl_->engine;
}

}  // namespace sim
