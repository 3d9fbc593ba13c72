#pragma once
// Looking up the operator's API user in the message store.
#include <cstdint>
#include <string>

#include "gateway/LogSink.h"
#include "gateway/StorePort.h"

namespace gateway {

struct ApiUserIdentity {
    std::int64_t codigo = 0;  // 0: not identified
    std::int64_t codigo_cliente = 0;
    std::string nome;
};

// The lookup query; texts are Windows-1252 and go in as typed (the login upper-cased).
std::string ApiUserQuery(const std::string& login, const std::string& password);

// Never throws: any failure of the lookup counts as not identified. Writes one
// log line; neither the query nor the password reaches the log.
ApiUserIdentity AuthenticateApiUser(StorePort& store, const std::string& login, const std::string& password,
                                    LogSink& log);

}  // namespace gateway
