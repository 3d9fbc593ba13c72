#pragma once
// What the SQL engine answers, before the TDS layer turns it into tokens.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace sim {

// NULL, integer or text. Texts are UTF-8 throughout the simulator.
using Value = std::variant<std::monostate, std::int64_t, std::string>;

enum class ColumnType { Int, VarChar, NVarChar };

struct Column {
    static constexpr std::uint16_t kMax = 0xFFFF;  // maxLength of varchar(max) and nvarchar(max)
    std::string name;
    ColumnType type = ColumnType::Int;
    std::uint16_t maxLength = 0;  // characters, for the text types; kMax: (max)
    bool nullable = true;
};

// An INFO (severity <= 10) or ERROR (severity > 10) message.
struct ServerMessage {
    std::int32_t number = 0;
    std::uint8_t state = 1;
    std::uint8_t severity = 16;
    std::string text;
    std::string procedure;  // empty outside a procedure
    std::int32_t line = 1;
};

enum class DoneKind { Done, DoneProc, DoneInProc };

// DONE status bits (MS-TDS 2.2.7.6).
namespace done_status {
constexpr std::uint16_t kMore = 0x0001;
constexpr std::uint16_t kError = 0x0002;
constexpr std::uint16_t kInTransaction = 0x0004;
constexpr std::uint16_t kCount = 0x0010;
constexpr std::uint16_t kAttention = 0x0020;
constexpr std::uint16_t kServerError = 0x0100;
}  // namespace done_status

// CurCmd of a DONE token: the kind of statement it ends, as SQL Server numbers them.
namespace done_command {
constexpr std::uint16_t kNone = 0x00;
constexpr std::uint16_t kSet = 0xBE;
constexpr std::uint16_t kSelect = 0xC1;
constexpr std::uint16_t kInsert = 0xC3;
constexpr std::uint16_t kRollbackTran = 0xD2;
constexpr std::uint16_t kBeginTran = 0xD4;
constexpr std::uint16_t kCommitTran = 0xD5;
constexpr std::uint16_t kExecute = 0xE0;
constexpr std::uint16_t kUse = 0xE2;
}  // namespace done_command

struct DoneInfo {
    DoneKind kind = DoneKind::Done;
    std::uint16_t status = 0;          // the sink adds kMore itself where more follows
    std::uint16_t currentCommand = 0;  // token of the statement (0xC1 select, 0xE0 exec, ...)
    std::uint64_t rowCount = 0;
};

enum class EnvChangeKind { Database, Language, BeginTransaction, CommitTransaction, RollbackTransaction };

struct EnvChangeInfo {
    EnvChangeKind kind = EnvChangeKind::Database;
    std::string newValue;  // database or language name
    std::string oldValue;
    std::uint64_t transactionId = 0;  // the descriptor, for the transaction kinds
};

struct ReturnValue;

// Receives one reply as the engine produces it, in order.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual void columns(const std::vector<Column>& columns) = 0;
    virtual void row(const std::vector<Value>& values) = 0;
    virtual void message(const ServerMessage& message) = 0;
    virtual void returnStatus(std::int32_t status) = 0;
    virtual void returnValue(const ReturnValue& value) = 0;  // an RPC's OUTPUT parameter
    virtual void done(const DoneInfo& done) = 0;
    virtual void envChange(const EnvChangeInfo& change) = 0;
};

// Thrown by the engine when a fault says the connection drops here; the TDS
// layer closes the socket without answering.
struct DropConnection : std::runtime_error {
    DropConnection() : std::runtime_error("connection dropped by fault injection") {}
};

}  // namespace sim
