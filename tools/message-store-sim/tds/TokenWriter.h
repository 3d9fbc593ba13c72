#pragma once
// One writer per response token. Field widths follow the session's TDS version.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "sim/Reply.h"
#include "sim/Rpc.h"

namespace sim::tds {

struct TokenContext {
    std::uint32_t tdsVersion = 0;
    std::string serverName;
    bool wideCounts() const;  // 7.2+: 8-byte row counts, 4-byte line numbers and user types
};

void writeLoginAck(ByteWriter& w, std::uint32_t tdsVersion);
void writeEnvChange(ByteWriter& w, std::uint8_t type, const std::string& newValue, const std::string& oldValue);
void writeEnvChangeBytes(ByteWriter& w, std::uint8_t type, std::span<const std::uint8_t> newValue,
                         std::span<const std::uint8_t> oldValue);
void writeEnvChange(ByteWriter& w, const EnvChangeInfo& change);
// INFO for severity 10 and below, ERROR above.
void writeMessage(ByteWriter& w, const TokenContext& ctx, const ServerMessage& message);
void writeDone(ByteWriter& w, const TokenContext& ctx, std::uint8_t tokenType, std::uint16_t status,
               std::uint16_t currentCommand, std::uint64_t rowCount);
void writeReturnStatus(ByteWriter& w, std::int32_t status);
// RETURNVALUE of an OUTPUT parameter: integers as INTN, bit as BITN, texts as (n)varchar
// of their declared size, or in chunks (PLP) for the MAX types.
void writeReturnValue(ByteWriter& w, const TokenContext& ctx, const ReturnValue& value);
void writeColMetadata(ByteWriter& w, const TokenContext& ctx, const std::vector<Column>& columns);
// Values are coerced to their column's type; a missing value is NULL.
// (max) columns go as PLP to 7.2+ clients, cut to 8,000 bytes for older ones.
void writeRow(ByteWriter& w, const TokenContext& ctx, const std::vector<Column>& columns,
              const std::vector<Value>& values);

std::uint8_t doneToken(DoneKind kind);

}  // namespace sim::tds
