#pragma once
// The body of an RPC request message: one or more RPCs with their typed parameters.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sim/Rpc.h"

namespace sim::tds {

// Checks the whole body first, then hands over its RPCs one at a time, so that memory
// holds one RPC's parameters at most (no more than SQL Server's 2100 of them; past
// that the request is marked and the engine refuses it). Throws ProtocolError, before
// any RPC is handed over, for a body that does not follow the protocol (truncated, bad
// lengths, a type this server cannot frame).
void forEachRpcRequest(std::span<const std::uint8_t> payload, std::uint32_t tdsVersion,
                       const std::function<void(const RpcRequest&)>& run);

// All the RPCs at once, for tests and the fuzz target.
std::vector<RpcRequest> parseRpcRequests(std::span<const std::uint8_t> payload, std::uint32_t tdsVersion);

}  // namespace sim::tds
