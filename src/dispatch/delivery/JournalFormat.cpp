#include "dispatch/JournalFormat.h"

#include <cstring>

#include "common/Crc32.h"

namespace dispatch::journal {
namespace {

void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
    return common::crc32(bytes);
}

void putU8(std::string& out, std::uint8_t value) {
    out += static_cast<char>(value);
}

void putU64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putText(std::string& out, std::string_view text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

std::string framed(std::string_view payload) {
    std::string record;
    record.reserve(kRecordHead + payload.size());
    putU32(record, static_cast<std::uint32_t>(payload.size()));
    putU32(record, crc32(payload));
    record += payload;
    return record;
}

std::string slotBytes(const Slot& slot) {
    std::string body;
    putU64(body, slot.sequence);
    putU64(body, slot.allowed);
    putU64(body, slot.end);
    std::string bytes = body;
    putU32(bytes, crc32(body));
    bytes.resize(kSlotSize, '\0');
    return bytes;
}

std::optional<Slot> readSlot(std::string_view bytes) {
    if (bytes.size() < kSlotSize) return std::nullopt;
    PayloadReader in(bytes.substr(0, 24));
    Slot slot{*in.u64(), *in.u64(), *in.u64()};
    std::uint32_t crc = 0;
    for (int i = 3; i >= 0; --i) crc = (crc << 8) | static_cast<unsigned char>(bytes[24 + static_cast<std::size_t>(i)]);
    if (crc != crc32(bytes.substr(0, 24)) || slot.sequence == 0) return std::nullopt;
    return slot;
}

std::optional<std::string_view> frameAt(std::string_view bytes) {
    if (bytes.size() < kRecordHead) return std::nullopt;
    std::uint32_t size = 0, crc = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    for (int i = 7; i >= 4; --i) crc = (crc << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    if (size == 0 || size > kMaxRecord || bytes.size() - kRecordHead < size) return std::nullopt;
    const std::string_view payload = bytes.substr(kRecordHead, size);
    if (crc32(payload) != crc) return std::nullopt;
    return payload;
}

std::optional<std::uint8_t> PayloadReader::u8() {
    if (rest_.empty()) return std::nullopt;
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
}

std::optional<std::uint64_t> PayloadReader::u64() {
    if (rest_.size() < 8) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(rest_[static_cast<std::size_t>(i)]);
    rest_.remove_prefix(8);
    return value;
}

std::optional<std::string> PayloadReader::text() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(rest_[static_cast<std::size_t>(i)]);
    rest_.remove_prefix(4);
    if (rest_.size() < size) return std::nullopt;
    std::string value(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return value;
}

}  // namespace dispatch::journal
