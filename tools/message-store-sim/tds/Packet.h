#pragma once
// TDS packet framing: the 8-byte header, reassembly of messages that span packets, and
// the splitting of a reply into packets of the negotiated size. Knows nothing of tokens.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ByteBuffer.h"
#include "TdsProtocol.h"

namespace sim::tds {

struct PacketHeader {
    std::uint8_t type = 0;
    std::uint8_t status = 0;
    std::uint16_t length = 0;  // header included
    std::uint16_t spid = 0;
    std::uint8_t packetId = 0;
    std::uint8_t window = 0;
};

// Throws ProtocolError for a length that cannot hold the header itself.
PacketHeader parsePacketHeader(std::span<const std::uint8_t, kPacketHeaderSize> bytes);

// One request: the type of its packets and their bodies joined.
struct Message {
    std::uint8_t type = 0;
    std::uint8_t status = 0;  // of the first packet (reset-connection bits)
    Bytes payload;
    bool tooLarge = false;  // past the largest message: its payload was dropped as it came
};

class MessageAssembler {
public:
    static constexpr std::size_t kDefaultMaxMessage = 16 * 1024 * 1024;
    explicit MessageAssembler(std::size_t maxMessage = kDefaultMaxMessage) : maxMessage_(maxMessage) {}

    // Adds one packet; returns the message its end-of-message packet completes. An attention
    // packet ends any partial message and comes back as a message of its own. A message past
    // the largest throws ProtocolError, or with discardOversize comes back tooLarge and empty.
    std::optional<Message> add(const PacketHeader& header, std::span<const std::uint8_t> body);
    bool midMessage() const { return partial_.has_value(); }
    void setMaxMessage(std::size_t maxMessage) { maxMessage_ = maxMessage; }
    void setDiscardOversize(bool discard) { discardOversize_ = discard; }

private:
    std::size_t maxMessage_;
    bool discardOversize_ = false;
    std::optional<Message> partial_;
    std::vector<Bytes> pieces_;  // the partial message's packet bodies, in pieces of growing size
    std::size_t size_ = 0;       // their bytes
};

// Frames one outgoing message; packet ids count up across the calls for that message.
class PacketSplitter {
public:
    PacketSplitter(std::uint8_t type, std::uint16_t spid, std::uint32_t packetSize);
    // Every packet but the last is full; the last carries end-of-message when asked.
    std::vector<Bytes> frame(std::span<const std::uint8_t> data, bool endOfMessage);
    std::size_t bodySize() const { return bodySize_; }

private:
    std::uint8_t type_;
    std::uint16_t spid_;
    std::size_t bodySize_;
    std::uint8_t packetId_ = 1;
};

}  // namespace sim::tds
