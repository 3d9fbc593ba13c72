#include "dispatch/MessageStatement.h"

#include "gateway/Literals.h"

namespace dispatch {

std::string messageStatement(const gateway::ApiUserIdentity& user, const std::string& sendAtArgument,
                             const std::string& mensagem, const std::string& telefone,
                             const std::string& layoutLabel) {
    // The customer's code comes first, then the user's.
    return gateway::NewDocStatement(user.codigo_cliente, user.codigo, sendAtArgument, mensagem, telefone,
                                    layoutLabel);
}

}  // namespace dispatch
