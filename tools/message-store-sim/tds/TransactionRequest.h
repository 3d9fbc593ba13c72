#pragma once
// Transaction-manager requests (packet type 14): begin, commit, roll back or save a
// transaction through the protocol instead of T-SQL, and the distributed kinds.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sim::tds {

namespace tm_request {
constexpr std::uint16_t kGetDtcAddress = 0, kPropagate = 1, kBegin = 5, kPromote = 6, kCommit = 7, kRollback = 8,
                        kSave = 9;
}  // namespace tm_request

struct TransactionRequest {
    std::uint16_t type = 0;
    std::uint8_t isolation = 0;  // of the transaction begun (Begin, or Commit/Rollback with a new one); 0: unchanged
    std::string name;
    bool beginNew = false;  // Commit/Rollback: a new transaction starts at once
};

// Throws ProtocolError for a body that does not follow the layout of its kind, or a kind
// the protocol does not define.
TransactionRequest parseTransactionRequest(std::span<const std::uint8_t> payload, bool hasAllHeaders);

bool isDistributed(const TransactionRequest& request);

// The T-SQL a local request stands for, or nothing for the distributed kinds.
std::optional<std::string> transactionBatch(const TransactionRequest& request);

}  // namespace sim::tds
