// libFuzzer target: a byte stream as a client would send it, cut into packets, reassembled,
// and each complete message handed to the parser of its type. Any exception other than
// ProtocolError, and any crash or sanitizer report, is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Login7.h"
#include "Packet.h"
#include "PreLogin.h"
#include "Requests.h"
#include "RpcRequestParser.h"
#include "TdsProtocol.h"
#include "TransactionRequest.h"

using namespace sim::tds;

namespace {

void parseMessage(const Message& m) {
    switch (m.type) {
        case packet_type::kPreLogin: parsePreLogin(m.payload); break;
        case packet_type::kLogin7: parseLogin7(m.payload); break;
        case packet_type::kSqlBatch:
            sqlBatchText(m.payload, true);
            sqlBatchText(m.payload, false);
            break;
        case packet_type::kRpc:
            // both framings: with ALL_HEADERS and 0xFF separators, and without and 0x80
            parseRpcRequests(m.payload, tds_version::k74);
            parseRpcRequests(m.payload, tds_version::k71);
            break;
        case packet_type::kTransactionManager:
            for (const bool allHeaders : {true, false}) {
                try {
                    const TransactionRequest t = parseTransactionRequest(m.payload, allHeaders);
                    transactionBatch(t);
                } catch (const ProtocolError&) {
                }
            }
            break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    MessageAssembler assembler(1 << 20);
    try {
        while (input.size() >= kPacketHeaderSize) {
            PacketHeader header = parsePacketHeader(input.first<kPacketHeaderSize>());
            std::size_t body = header.length - kPacketHeaderSize;
            if (input.size() < header.length) break;  // truncated: the server closes here
            auto message = assembler.add(header, input.subspan(kPacketHeaderSize, body));
            input = input.subspan(header.length);
            if (!message) continue;
            try {
                parseMessage(*message);
            } catch (const ProtocolError&) {
            }
        }
    } catch (const ProtocolError&) {
    }
    return 0;
}
