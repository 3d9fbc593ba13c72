/*
 * Buffers response tokens and sends them as packets, holding back the last one until end() can
 * mark it end-of-message.
 */
#include "ReplyStream.h"

#include "TdsProtocol.h"

namespace sim::tds {

ReplyStream::ReplyStream(PacketOut out, std::uint16_t spid, std::uint32_t packetSize)
    : out_(std::move(out)), splitter_(packet_type::kTabularResult, spid, packetSize) {}

void ReplyStream::flushFullPackets() {
    std::size_t body = splitter_.bodySize();
    if (buffer_.size() <= body) return;
    // Subtracting 1 keeps a nonempty tail: with a body of 4088, 8176 buffered bytes send 4088 and
    // keep 4088.
    std::size_t full = (buffer_.size() - 1) / body * body;
    Bytes all = buffer_.take();
    for (const Bytes& p : splitter_.frame(std::span(all).first(full), false)) out_(p);
    buffer_.raw(std::span(all).subspan(full));
}

void ReplyStream::end() {
    Bytes all = buffer_.take();
    for (const Bytes& p : splitter_.frame(all, true)) out_(p);
}

}  // namespace sim::tds
