#include "gateway/ApiUserCheck.h"

#include "common/CodePage.h"
#include "common/SecretText.h"
#include "gateway/Literals.h"

namespace gateway {

namespace {

// Wipes a text holding the password however its scope ends, an exception included.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& text) : text_(text) {}
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;
    ~WipedOnExit() { common::wipeSecret(text_); }

private:
    std::string& text_;
};

}  // namespace

std::string ApiUserQuery(const std::string& login, const std::string& password) {
    std::string secret = SqlStr(password);
    const WipedOnExit secretWiped(secret);
    const std::string head =
        "select * from vexa_usuario where celular = " + SqlStr(codepage::toUpper(login)) + " and senha_api = ";
    const std::string tail = " and mestre = " + SqlStr("A") + " and bloqueado = " + SqlStr("N");
    // One buffer of the final size, so no reallocation leaves a copy of the password behind.
    std::string query;
    query.reserve(head.size() + secret.size() + tail.size());
    query.append(head).append(secret).append(tail);
    return query;
}

ApiUserIdentity AuthenticateApiUser(StorePort& store, const std::string& login, const std::string& password,
                                    LogSink& log) {
    ApiUserIdentity identity;
    std::string query;
    const WipedOnExit queryWiped(query);
    try {
        store.close();
        query = ApiUserQuery(login, password);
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
        log.logLine(common::Cp1252Text("Usuario identificado : " + identity.nome));
    } else {
        log.logFailure("Usuario API nao encontrado !");
    }
    return identity;
}

}  // namespace gateway
