#pragma once
// The bodies of the requests that follow the login: SQL batch and RPC.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sim::tds {

// ALL_HEADERS (TDS 7.2+) is checked and skipped; the text comes back as UTF-8.
std::string sqlBatchText(std::span<const std::uint8_t> payload, bool hasAllHeaders);

// The length of the ALL_HEADERS block that opens the payload (TDS 7.2+), each header checked.
std::size_t allHeadersLength(std::span<const std::uint8_t> payload);

// The name of a system procedure called by id ("sp_executesql" for 10), or "#id" for no such id.
std::string systemProcedureName(std::uint16_t procId);

}  // namespace sim::tds
