/*
 * Checks logins, opens sessions and hands out the table lock, all on one shared Impl. login()
 * settles a user's database and language without creating a session; openSession() takes such
 * settled values and looks up only the language again. Both fall back step by step when a language
 * is not found, ending at the server's default.
 */
#include "sim/Engine.h"

#include "Collation.h"
#include "EngineImpl.h"
#include "Languages.h"
#include "ServerErrors.h"
#include "ServerText.h"
#include "Session.h"

namespace sim {

Engine::Engine(Config config, Store& store, Faults& faults)
    : impl_(std::make_unique<Impl>(std::move(config), store, faults)) {
    text::prepare();
}

Engine::~Engine() = default;

LoginResult Engine::login(const LoginRequest& request) const {
    LoginResult result;
    const Collation loginNames(false);  // SQL Server compares login names without case
    const Login* login = nullptr;
    // The loop runs to the end, so among logins whose names differ only in case the last one
    // counts.
    for (const auto& l : impl_->config.logins)
        if (loginNames.equal(l.name, request.user)) login = &l;
    // An unknown name and a wrong password give the same error. The password is compared exactly,
    // unlike the name.
    if (!login || login->password != request.password) {
        result.errors = {errors::loginFailed(request.user)};
        return result;
    }
    std::string wanted = request.database.empty() ? login->defaultDatabase : request.database;
    if (wanted.empty()) wanted = "master";
    const std::string database = NameResolver(impl_->config).database(wanted);
    if (database.empty()) {
        // Both errors are returned, the database's first, and the one for the login names the user
        // as the client wrote it.
        result.errors = {errors::cannotOpenDatabase(wanted), errors::loginFailed(request.user)};
        return result;
    }
    result.ok = true;
    result.database = database;
    // The language the client names wins over the login's default, when the server has it.
    const auto asked = impl_->config.ignoreClientLanguage ? std::nullopt : findLanguage(request.language);
    const auto own = findLanguage(login->language);
    result.language = asked ? asked->name : own ? own->name : defaultLanguage().name;
    return result;
}

std::unique_ptr<SqlSession> Engine::openSession(std::int32_t spid, const std::string& user, const std::string& database,
                                                const std::string& language) {
    // A language that is found is kept; otherwise the login's own is looked up by user name, and
    // the default serves if that fails too.
    std::optional<Language> spoken = findLanguage(language);
    if (!spoken) {
        const Collation loginNames(false);
        for (const auto& l : impl_->config.logins)
            if (loginNames.equal(l.name, user)) spoken = findLanguage(l.language);
    }
    return std::make_unique<Session>(*impl_, spid, user, database, spoken ? *spoken : defaultLanguage());
}

std::unique_ptr<TableLock> Engine::lockNewDocTable() {
    return impl_->newDocTable.holdFromOutside();
}

const Config& Engine::config() const {
    return impl_->config;
}

}  // namespace sim
