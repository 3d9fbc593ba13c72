#pragma once
// One composed message as the cliente_NewDoc call of the identified user.
#include <string>
#include <string_view>

#include "gateway/ApiUserCheck.h"

namespace dispatch {

// The send date-time argument of a message to go out at once.
inline constexpr const char* kSendNow = "0";

std::string messageStatement(const gateway::ApiUserIdentity& user, std::string_view sendAtArgument,
                             std::string_view mensagem, std::string_view telefone, std::string_view layoutLabel);

}  // namespace dispatch
