#pragma once
// The opening every send shares: connect, take the start button, identify the API user.
#include <functional>
#include <optional>
#include <string>

#include "dispatch/SendPort.h"
#include "gateway/ApiUserCheck.h"
#include "gateway/StorePort.h"

namespace dispatch {

// The login and password as typed, in Windows-1252.
struct ApiCredentials {
    std::string login;
    std::string password;
};

// Read only once the connection is up, so the texts are the ones on screen at that moment.
using CredentialsSource = std::function<ApiCredentials()>;

// Returns the identified user with the connection open and the send's start control off.
// A failed connect leaves it on; an unknown user is disconnected and gets it back.
// Either way nullopt, and the send ends.
std::optional<gateway::ApiUserIdentity> openSendSession(gateway::StorePort& store, SendPort& window,
                                                        const CredentialsSource& credentials);

}  // namespace dispatch
