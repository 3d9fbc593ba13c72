#pragma once
// The bodies of the requests that follow the login: SQL batch and RPC.
#include <span>
#include <string>

namespace sim::tds {

// ALL_HEADERS (TDS 7.2+) is checked and skipped; the text comes back as UTF-8.
std::string sqlBatchText(std::span<const std::uint8_t> payload, bool hasAllHeaders);

// The procedure an RPC request names, or the well-known name of its procedure id.
std::string rpcProcedureName(std::span<const std::uint8_t> payload, bool hasAllHeaders);

}  // namespace sim::tds
