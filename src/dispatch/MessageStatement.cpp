#include "dispatch/MessageStatement.h"

#include "gateway/Literals.h"

namespace dispatch {

std::string messageStatement(const gateway::ApiUserIdentity& user, std::string_view sendAtArgument,
                             std::string_view mensagem, std::string_view telefone, std::string_view layoutLabel) {
    // The customer's code comes first, then the user's.
    return gateway::NewDocStatement(user.codigo_cliente, user.codigo, sendAtArgument, mensagem, telefone,
                                    layoutLabel);
}

}  // namespace dispatch
