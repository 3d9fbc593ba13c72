#pragma once
// Little-endian readers and writers over byte buffers, as TDS lays out its fields.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim::tds {

using Bytes = std::vector<std::uint8_t>;

// A request that does not follow the protocol; the session that sent it is closed.
struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v);
    void u16be(std::uint16_t v);
    void u32(std::uint32_t v);
    void u32be(std::uint32_t v);
    void u64(std::uint64_t v);
    void raw(std::span<const std::uint8_t> data);
    // UTF-8 in, UTF-16LE out, without a length prefix.
    void utf16(std::string_view utf8);
    // Length-prefixed UTF-16LE strings: B_VARCHAR (byte count of characters), US_VARCHAR (ushort).
    void bVarChar(std::string_view utf8);
    void usVarChar(std::string_view utf8);
    // Writes v at pos, over bytes already written (for length fields known afterwards).
    void patchU16(std::size_t pos, std::uint16_t v);

    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint16_t u16be();
    std::uint32_t u32();
    std::uint64_t u64();
    std::span<const std::uint8_t> take(std::size_t n);
    void skip(std::size_t n) { take(n); }
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t position() const { return pos_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace sim::tds
