#include "gateway/ApiUserCheck.h"

#include "gateway/CodePage.h"
#include "gateway/Literals.h"

namespace gateway {

std::string ApiUserQuery(const std::string& login, const std::string& password) {
    return "select * from vexa_usuario where celular = " + SqlStr(codepage::toUpper(login)) +
           " and senha_api = " + SqlStr(password) + " and mestre = " + SqlStr("A") +
           " and bloqueado = " + SqlStr("N");
}

ApiUserIdentity AuthenticateApiUser(MessageStore& store, const std::string& login, const std::string& password,
                                    LogSink& log) {
    ApiUserIdentity identity;
    try {
        store.close();
        const QueryResult result = store.open(ApiUserQuery(login, password));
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
