#include "gateway/ApiUserCheck.h"

#include "common/CodePage.h"
#include "gateway/Literals.h"
#include "common/SecretText.h"

namespace gateway {

std::string ApiUserQuery(const std::string& login, const std::string& password) {
    std::string secret = SqlStr(password);
    const std::string head = "select * from vexa_usuario where celular = " + SqlStr(codepage::toUpper(login)) +
                             " and senha_api = ";
    const std::string tail = " and mestre = " + SqlStr("A") + " and bloqueado = " + SqlStr("N");
    // One buffer of the final size, so no reallocation leaves a copy of the password behind.
    std::string query;
    query.reserve(head.size() + secret.size() + tail.size());
    query.append(head).append(secret).append(tail);
    common::wipeSecret(secret);
    return query;
}

ApiUserIdentity AuthenticateApiUser(StorePort& store, const std::string& login, const std::string& password,
                                    LogSink& log) {
    ApiUserIdentity identity;
    try {
        store.close();
        std::string query = ApiUserQuery(login, password);
        const QueryResult result = store.open(query);
        common::wipeSecret(query);
        if (!result.eof()) {
            identity.codigo = result.integer("codigo");
            identity.codigo_cliente = result.integer("codigo_cliente");
            identity.nome = result.text("nome");
        }
        store.close();
    } catch (const std::exception&) {
        // Not identified, whatever had been read before the failure.
        identity = ApiUserIdentity{};
        store.close();
    }
    if (identity.codigo != 0) {
        log.logLine("Usuario identificado : " + identity.nome);
    } else {
        log.logLine("Usuario API nao encontrado !");
    }
    return identity;
}

}  // namespace gateway
