#pragma once
// The body of an RPC request message: one or more RPCs with their typed parameters.
#include <cstdint>
#include <span>
#include <vector>

#include "sim/Rpc.h"

namespace sim::tds {

// Throws ProtocolError for a body that does not follow the protocol (truncated, bad
// lengths, a type this server cannot even frame). Values never take more memory than
// the bytes they arrived in.
std::vector<RpcRequest> parseRpcRequests(std::span<const std::uint8_t> payload, std::uint32_t tdsVersion);

}  // namespace sim::tds
