#include "cli/ConnectionCheck.h"

#include "cli/ApiPassword.h"
#include "cli/Commands.h"
#include "cli/FailureText.h"
#include "cli/LogTarget.h"
#include "cli/TerminalPort.h"
#include "common/CodePage.h"
#include "common/SecretText.h"
#include "dispatch/SendSession.h"
#include "gateway/MessageStore.h"

namespace cli {

int runTestar(const Options& options, std::ostream& err) {
    LogTarget log(options.logFile, options.quiet);
    dispatch::ApiCredentials credentials;
    credentials.login = codepage::fromUtf8(common::Utf8View(*options.login)).bytes();
    {
        std::string password = obtainPassword(options);
        credentials.password = codepage::fromUtf8(common::Utf8View(password)).bytes();
        common::wipeSecret(password);
    }
    TerminalPort window({}, log.stream(), err, Utf8Choice::Keep, false);
    gateway::MessageStore store(settingsFileOf(options));
    const auto user = dispatch::openSendSession(store, window, [&] { return credentials; });
    common::wipeSecret(credentials.password);
    store.DisconnectMessageStore();
    return user ? kAllStored : kNothingSent;
}

}  // namespace cli
