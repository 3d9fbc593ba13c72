#include "dispatch/SendSession.h"

#include "common/SecretText.h"

namespace dispatch {

std::optional<gateway::ApiUserIdentity> openSendSession(gateway::StorePort& store, WindowPort& window,
                                                        Control startButton,
                                                        const CredentialsSource& credentials) {
    if (!store.ConnectMessageStore(window)) return std::nullopt;
    window.setEnabled(startButton, false);
    ApiCredentials typed = credentials();
    gateway::ApiUserIdentity identity = gateway::AuthenticateApiUser(store, typed.login, typed.password, window);
    common::wipeSecret(typed.password);
    if (identity.codigo == 0) {
        store.DisconnectMessageStore();
        window.setEnabled(startButton, true);
        return std::nullopt;
    }
    return identity;
}

}  // namespace dispatch
