#pragma once
// Collects the tokens of one response and hands them on as packets once a packet is full,
// so a long reply goes out while the engine still writes it.
#include <cstdint>
#include <functional>
#include <span>

#include "ByteBuffer.h"
#include "Packet.h"

namespace sim::tds {

using PacketOut = std::function<void(std::span<const std::uint8_t> packet)>;

class ReplyStream {
public:
    ReplyStream(PacketOut out, std::uint16_t spid, std::uint32_t packetSize);
    ByteWriter& tokens() { return buffer_; }
    void flushFullPackets();  // keeps the tail so the message always ends with a packet
    void end();               // sends the rest with end-of-message

private:
    PacketOut out_;
    PacketSplitter splitter_;
    ByteWriter buffer_;
};

}  // namespace sim::tds
