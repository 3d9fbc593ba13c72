#pragma once
// An RPC request as the TDS layer hands it to the engine: a procedure and typed parameters,
// and the OUTPUT values the engine hands back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/Reply.h"

namespace sim {

// The parameter types the engine takes, by family; every other wire type arrives as Other.
enum class RpcTypeKind { Integer, Bit, VarChar, NVarChar, Other };

struct RpcType {
    RpcTypeKind kind = RpcTypeKind::Other;
    std::uint32_t size = 0;  // bytes: 1, 2, 4 or 8 for Integer; the declared maximum for the text kinds
    bool max = false;        // varchar(max) or nvarchar(max), sent in chunks
    std::string name;        // as SQL Server names it in messages: "int", "nvarchar", "float", ...
};

struct RpcParameter {
    std::string name;  // "@name", or empty for a positional parameter
    bool output = false;
    bool useDefault = false;
    RpcType type;
    Value value;  // NULL, an integer, or a text in UTF-8
};

// Procedure ids of the RPCs that name a system procedure by number.
namespace proc_id {
constexpr std::uint16_t kExecuteSql = 10;
constexpr std::uint16_t kPrepare = 11;
constexpr std::uint16_t kExecute = 12;
constexpr std::uint16_t kPrepExec = 13;
constexpr std::uint16_t kUnprepare = 15;
}  // namespace proc_id

// SQL Server takes at most 2100 parameters in one call (error 8003 past that).
inline constexpr std::size_t kMaxRpcParameters = 2100;

struct RpcRequest {
    std::uint16_t procId = 0;              // 0: the procedure is named
    std::string procName;                  // the name as sent, or the system procedure's name for an id
    std::vector<RpcParameter> parameters;  // the first kMaxRpcParameters of them
    bool tooManyParameters = false;
};

// One OUTPUT parameter's value at the end of an RPC.
struct ReturnValue {
    std::uint16_t ordinal = 0;  // position among the RPC's parameters, from 0
    std::string name;
    RpcType type;
    Value value;
};

}  // namespace sim
