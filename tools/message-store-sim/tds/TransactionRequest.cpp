/*
 * Parses the body of a transaction-manager request into a TransactionRequest and turns that into
 * the T-SQL batch with the same effect. One ByteReader walks the body in wire order, so each field
 * must be read even where its value goes unused. The parser does all the checking and throws
 * ProtocolError. The batch builder checks nothing again and relies on an isolation level of 0 to
 * 5. Distributed kinds come back with only their type set and give no batch.
 */
#include "TransactionRequest.h"

#include "ByteBuffer.h"
#include "Requests.h"
#include "Text.h"

namespace sim::tds {
namespace {

constexpr std::uint8_t kBeginNewTransaction = 0x01;
constexpr std::uint8_t kHighestIsolation = 5;  // snapshot

// A transaction's name: a byte count, then UTF-16. Drivers (Microsoft's own among them) count
// the name's bytes here, not its characters, and SQL Server reads it so.
std::string name(ByteReader& r) {
    // The count is a single byte, so with the even check below a name holds at most 254 bytes, or
    // 127 UTF-16 units.
    const std::size_t bytes = r.u8();
    if (bytes % 2 != 0) throw ProtocolError("a transaction name of an odd number of bytes");
    return utf16leToUtf8(r.take(bytes));
}

std::uint8_t isolation(ByteReader& r) {
    const std::uint8_t level = r.u8();
    // Level 0 passes and means no change of level; 1 to 5 are the levels isolationName can spell.
    if (level > kHighestIsolation) throw ProtocolError("isolation level " + std::to_string(level) + " is not defined");
    return level;
}

const char* isolationName(std::uint8_t level) {
    switch (level) {
        case 1: return "READ UNCOMMITTED";
        case 2: return "READ COMMITTED";
        case 3: return "REPEATABLE READ";
        case 4: return "SERIALIZABLE";
        // Stands for level 5 alone: the parser refuses anything higher, and begin does not call
        // this for 0.
        default: return "SNAPSHOT";
    }
}

// A name as a bracketed identifier, whatever it holds.
std::string quoted(const std::string& name) {
    std::string out = "[";
    for (const char ch : name) {
        out += ch;
        // A closing bracket is doubled so that it cannot end the identifier early: a]b becomes
        // [a]]b].
        if (ch == ']') out += ']';
    }
    return out + "]";
}

std::string begin(std::uint8_t level) {
    std::string sql;
    // The level is set ahead of BEGIN because SQL Server does not let a transaction already begun
    // under another level switch to SNAPSHOT. Level 4 gives SET TRANSACTION ISOLATION LEVEL
    // SERIALIZABLE; and BEGIN TRANSACTION on the next line.
    if (level != 0) sql = std::string("SET TRANSACTION ISOLATION LEVEL ") + isolationName(level) + ";\n";
    return sql + "BEGIN TRANSACTION";
}

}  // namespace

TransactionRequest parseTransactionRequest(std::span<const std::uint8_t> payload, bool hasAllHeaders) {
    const std::size_t start = hasAllHeaders ? allHeadersLength(payload) : 0;
    ByteReader r(payload.subspan(start));
    TransactionRequest t;
    t.type = r.u16();
    switch (t.type) {
        case tm_request::kGetDtcAddress:
        case tm_request::kPropagate:
        case tm_request::kPromote:
            r.skip(r.remaining());  // what they carry is the coordinator's business
            return t;
        case tm_request::kBegin:
            t.isolation = isolation(r);
            t.name = name(r);
            break;
        case tm_request::kCommit:
        case tm_request::kRollback:
            t.name = name(r);
            // Just the lowest flag bit is looked at. When it is clear, no isolation level or
            // second name may follow, or the leftover check below throws.
            t.beginNew = (r.u8() & kBeginNewTransaction) != 0;
            if (t.beginNew) {
                t.isolation = isolation(r);
                // Read to move past it; unread, its bytes would fail the leftover check.
                name(r);  // the new transaction's name
            }
            break;
        case tm_request::kSave: t.name = name(r); break;
        default: throw ProtocolError("transaction-manager request " + std::to_string(t.type) + " is not defined");
    }
    if (r.remaining() != 0) throw ProtocolError("bytes after the transaction-manager request");
    return t;
}

bool isDistributed(const TransactionRequest& request) {
    return request.type == tm_request::kGetDtcAddress || request.type == tm_request::kPropagate ||
           request.type == tm_request::kPromote;
}

std::optional<std::string> transactionBatch(const TransactionRequest& request) {
    switch (request.type) {
        case tm_request::kBegin:
            return request.name.empty() ? begin(request.isolation)
                                        : begin(request.isolation) + " " + quoted(request.name);
        case tm_request::kCommit:
            // The parsed name is left out, since SQL Server ignores a name on COMMIT.
            return request.beginNew ? "COMMIT TRANSACTION;\n" + begin(request.isolation) : "COMMIT TRANSACTION";
        case tm_request::kRollback: {
            // Named: back to that save point, unless it names the transaction itself.
            const std::string rollback =
                request.name.empty() ? "ROLLBACK TRANSACTION" : "ROLLBACK TRANSACTION " + quoted(request.name);
            return request.beginNew ? rollback + ";\n" + begin(request.isolation) : rollback;
        }
        case tm_request::kSave:  // without a name, the syntax error SQL Server gives
            return request.name.empty() ? "SAVE TRANSACTION" : "SAVE TRANSACTION " + quoted(request.name);
        // Callers must handle the empty result before running a batch; isDistributed tells the
        // same kinds apart beforehand.
        default: return std::nullopt;
    }
}

}  // namespace sim::tds
