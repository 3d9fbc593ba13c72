#pragma once
// The only ways values enter SQL text: no statement binds parameters.
#include <cstdint>
#include <string>
#include <string_view>

namespace gateway {

// Bare decimal digits, a leading minus when negative.
std::string SqlInt(std::int64_t value);

// A non-Unicode string literal: single quotes, embedded quotes doubled, bytes unchanged.
std::string SqlStr(std::string_view text);

// The send date-time argument of a message to go out at once.
inline constexpr const char* kSendNow = "0";

// One cliente_NewDoc call with its twelve arguments, ending in ";" and CR (no LF).
// The customer's code comes first, then the user's. sendAtArgument is already
// written SQL: kSendNow, or the SqlStr of a scheduled date-time ("yyyy/MM/dd HH:mm").
std::string NewDocStatement(std::int64_t codigoCliente, std::int64_t codigo, std::string_view sendAtArgument,
                            std::string_view mensagem, std::string_view telefone, std::string_view layoutLabel);

}  // namespace gateway
