#pragma once
// What the TDS layer needs from the SQL side: logins and sessions. The engine provides it;
// protocol tests provide their own.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/Engine.h"

namespace sim::tds {

class SessionBackend {
public:
    virtual ~SessionBackend() = default;
    virtual LoginResult login(const LoginRequest& request) = 0;
    // language: the one the login's result names.
    virtual std::unique_ptr<SqlSession> openSession(std::int32_t spid, const std::string& user,
                                                    const std::string& database, const std::string& language) = 0;
    virtual std::string serverName() const = 0;
};

}  // namespace sim::tds
