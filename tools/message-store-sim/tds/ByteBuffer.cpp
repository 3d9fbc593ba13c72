/*
 * Turns integers and strings into the bytes of TDS messages and back. Integers are little-endian
 * except in the functions ending in be, and wider writes are built from narrower ones. Text
 * arrives as UTF-8 and is written as UTF-16 units, low byte first. The integer reads all go
 * through take(), which checks the length and moves the position.
 */
#include "ByteBuffer.h"

#include <limits>

#include "Text.h"

namespace sim::tds {

// 0x1234 is written as 34 12.
void ByteWriter::u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u16be(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
}

void ByteWriter::u32be(std::uint32_t v) {
    u16be(static_cast<std::uint16_t>(v >> 16));
    u16be(static_cast<std::uint16_t>(v));
}

void ByteWriter::u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
}

void ByteWriter::raw(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

// Writes no length, so the reader must learn it from elsewhere.
void ByteWriter::utf16(std::string_view utf8) {
    for (char16_t unit : utf8ToUtf16(utf8)) u16(static_cast<std::uint16_t>(unit));
}

// The prefix is one byte and counts UTF-16 units, not bytes. Longer text is cut before the count
// is written, so the two agree: 300 units become the count 255 and 510 bytes.
void ByteWriter::bVarChar(std::string_view utf8) {
    std::u16string units = utf8ToUtf16(utf8);
    if (units.size() > std::numeric_limits<std::uint8_t>::max()) units.resize(std::numeric_limits<std::uint8_t>::max());
    u8(static_cast<std::uint8_t>(units.size()));
    for (char16_t unit : units) u16(static_cast<std::uint16_t>(unit));
}

void ByteWriter::usVarChar(std::string_view utf8) {
    std::u16string units = utf8ToUtf16(utf8);
    if (units.size() > std::numeric_limits<std::uint16_t>::max())
        units.resize(std::numeric_limits<std::uint16_t>::max());
    u16(static_cast<std::uint16_t>(units.size()));
    for (char16_t unit : units) u16(static_cast<std::uint16_t>(unit));
}

// Overwrites two bytes already written, for a value known only later; at() throws if they do not
// exist yet.
void ByteWriter::patchU16(std::size_t pos, std::uint16_t v) {
    bytes_.at(pos) = static_cast<std::uint8_t>(v);
    bytes_.at(pos + 1) = static_cast<std::uint8_t>(v >> 8);
}

std::uint8_t ByteReader::u8() {
    return take(1)[0];
}

std::uint16_t ByteReader::u16() {
    auto b = take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint16_t ByteReader::u16be() {
    auto b = take(2);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t ByteReader::u32() {
    auto b = take(4);
    // Each byte is widened before its shift, as a plain int could not hold a high byte of 0x80 or
    // more shifted by 24.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint64_t ByteReader::u64() {
    // The low half is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    const std::uint64_t low = u32();
    return low | (static_cast<std::uint64_t>(u32()) << 32);
}

// The check comes before the position moves, so a failed read consumes nothing. The result is a
// view into the message, not a copy.
std::span<const std::uint8_t> ByteReader::take(std::size_t n) {
    if (n > remaining()) throw ProtocolError("field runs past the end of the message");
    auto part = data_.subspan(pos_, n);
    pos_ += n;
    return part;
}

}  // namespace sim::tds
