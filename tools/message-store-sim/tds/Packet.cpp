/*
 * Turns packets into messages and reply bytes into packets. MessageAssembler keeps the unfinished
 * message between calls to add() and gives it out at its last packet; PacketSplitter cuts data to
 * the packet size and numbers the packets across calls.
 */
#include "Packet.h"

#include <algorithm>

namespace sim::tds {

PacketHeader parsePacketHeader(std::span<const std::uint8_t, kPacketHeaderSize> bytes) {
    ByteReader r(bytes);
    PacketHeader h;
    h.type = r.u8();
    h.status = r.u8();
    h.length = r.u16be();
    h.spid = r.u16be();
    h.packetId = r.u8();
    h.window = r.u8();
    // Callers subtract the header size from the length to get the body, which would wrap below
    // zero without this.
    if (h.length < kPacketHeaderSize) throw ProtocolError("packet length shorter than its header");
    return h;
}

// An ATTENTION is complete in itself and discards any message half received.
std::optional<Message> MessageAssembler::add(const PacketHeader& header, std::span<const std::uint8_t> body) {
    if (header.type == packet_type::kAttention) {
        partial_.reset();
        pieces_.clear();
        size_ = 0;
        return Message{header.type, header.status, {}};
    }
    if (!partial_) {
        partial_ = Message{header.type, header.status, {}};
    } else if (partial_->type != header.type) {
        throw ProtocolError("packet type changes in the middle of a message");
    }
    // An oversize message is either an error at once or, with discardOversize_, read to its end
    // with its content dropped and then returned empty and marked.
    if (!partial_->tooLarge && size_ + body.size() > maxMessage_) {
        if (!discardOversize_) throw ProtocolError("a message of more than " + std::to_string(maxMessage_) + " bytes");
        partial_->tooLarge = true;
        pieces_.clear();
        size_ = 0;
    }
    if (!partial_->tooLarge && !body.empty()) {
        // Pieces grow to a megabyte: blocks that size go back to the system once joined.
        constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
        if (pieces_.empty() || pieces_.back().capacity() - pieces_.back().size() < body.size()) {
            pieces_.emplace_back();
            // Each new piece is about as large as all before it, up to 1 MiB: bodies of 4,088
            // bytes get pieces of 4,088, 4,088, then 8,176.
            pieces_.back().reserve(std::max(body.size(), std::min(size_, kLargestPiece)));
        }
        pieces_.back().insert(pieces_.back().end(), body.begin(), body.end());
        size_ += body.size();
    }
    if (!(header.status & packet_status::kEndOfMessage)) return std::nullopt;
    Message done = std::move(*partial_);
    partial_.reset();
    // Joined once its size is known: a growing buffer would hold up to twice the message.
    done.payload.reserve(size_);
    for (Bytes& piece : pieces_) {
        done.payload.insert(done.payload.end(), piece.begin(), piece.end());
        Bytes().swap(piece);
    }
    pieces_.clear();
    size_ = 0;
    if (header.status & packet_status::kIgnore) return std::nullopt;  // the client withdrew it
    return done;
}

PacketSplitter::PacketSplitter(std::uint8_t type, std::uint16_t spid, std::uint32_t packetSize)
    : type_(type), spid_(spid), bodySize_(std::max<std::uint32_t>(packetSize, kMinPacketSize) - kPacketHeaderSize) {}

// Empty data still gives one packet, which can carry the end mark. At a packet size of 4,096,
// 5,000 bytes become bodies of 4,088 and 912, and only the second can be marked as last.
std::vector<Bytes> PacketSplitter::frame(std::span<const std::uint8_t> data, bool endOfMessage) {
    std::vector<Bytes> packets;
    std::size_t pos = 0;
    do {
        std::size_t n = std::min(bodySize_, data.size() - pos);
        bool last = pos + n == data.size();
        ByteWriter w;
        w.u8(type_);
        w.u8(last && endOfMessage ? packet_status::kEndOfMessage : 0);
        w.u16be(static_cast<std::uint16_t>(n + kPacketHeaderSize));
        w.u16be(spid_);
        w.u8(packetId_++);
        w.u8(0);
        w.raw(data.subspan(pos, n));
        packets.push_back(w.take());
        pos += n;
    } while (pos < data.size());
    return packets;
}

}  // namespace sim::tds
