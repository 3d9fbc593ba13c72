#pragma once
// One composed message as the cliente_NewDoc call of the identified user.
#include <string>

#include "gateway/ApiUserCheck.h"

namespace dispatch {

// The send date-time argument of a message to go out at once.
inline constexpr const char* kSendNow = "0";

std::string messageStatement(const gateway::ApiUserIdentity& user, const std::string& sendAtArgument,
                             const std::string& mensagem, const std::string& telefone,
                             const std::string& layoutLabel);

}  // namespace dispatch
