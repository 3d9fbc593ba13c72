#include "dispatch/SendSession.h"

#include "common/SecretText.h"

namespace dispatch {

std::optional<gateway::ApiUserIdentity> openSendSession(gateway::StorePort& store, SendPort& window,
                                                        const CredentialsSource& credentials) {
    if (!store.ConnectMessageStore(window)) return std::nullopt;
    window.setSendAvailable(false);
    ApiCredentials typed = credentials();
    gateway::ApiUserIdentity identity = gateway::AuthenticateApiUser(store, typed.login, typed.password, window);
    common::wipeSecret(typed.password);
    if (identity.codigo == 0) {
        store.DisconnectMessageStore();
        window.setSendAvailable(true);
        return std::nullopt;
    }
    return identity;
}

}  // namespace dispatch
