#include "TdsTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tdstest {
namespace {

// Low byte first, as TDS payloads want it; 0x1F40 becomes 40 1F. Packet headers and PRELOGIN
// offsets are big-endian and must not go through here.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}

// Reads a token stream from front to back. Each read checks the remaining length before it moves,
// so a short reply ends in an exception instead of a read past the buffer. It keeps a reference to
// the bytes, which must outlive it.
class Cursor {
public:
    explicit Cursor(const Bytes& b) : b_(b) {}
    std::uint8_t u8() {
        need(1);
        return b_[p_++];
    }
    std::uint16_t u16() {
        need(2);
        std::uint16_t v = static_cast<std::uint16_t>(b_[p_] | b_[p_ + 1] << 8);
        p_ += 2;
        return v;
    }
    std::uint32_t u32() {
        // The low half is read in its own statement because C++ doesn't fix the order in which the
        // operands of | are evaluated; with both reads in one expression the halves could be
        // swapped.
        std::uint32_t lo = u16();
        return lo | static_cast<std::uint32_t>(u16()) << 16;
    }
    std::uint64_t u64() {
        std::uint64_t lo = u32();
        return lo | static_cast<std::uint64_t>(u32()) << 32;
    }
    // For the version in LOGINACK, which is sent high byte first, unlike the other numbers here.
    std::uint32_t u32be() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | b_[p_++];
        return v;
    }
    // Takes a count of characters, not bytes. Units from 0x80 up become '?', so a test can compare
    // ASCII text and positions but not accented letters.
    std::string ucs2(std::size_t chars) {
        need(chars * 2);
        std::string s;
        for (std::size_t i = 0; i < chars; ++i, p_ += 2) {
            unsigned c = b_[p_] | b_[p_ + 1] << 8;
            s += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return s;
    }
    std::string bytes(std::size_t n) {
        need(n);
        std::string s(b_.begin() + static_cast<long>(p_), b_.begin() + static_cast<long>(p_ + n));
        p_ += n;
        return s;
    }
    void skip(std::size_t n) {
        need(n);
        p_ += n;
    }
    bool done() const { return p_ >= b_.size(); }

private:
    void need(std::size_t n) const {
        if (p_ + n > b_.size()) throw std::runtime_error("reply token runs past the end");
    }
    const Bytes& b_;
    std::size_t p_ = 0;
};

// What a ROW token needs to know about a column; rows don't describe their own layout.
struct ColumnInfo {
    std::uint8_t type;
    bool plp = false;  // a (max) type: the value comes in chunks
};

}  // namespace

std::vector<Token> Reply::all(std::uint8_t type) const {
    std::vector<Token> out;
    for (const Token& t : tokens)
        if (t.type == type) out.push_back(t);
    return out;
}

Bytes utf16(const std::string& ascii) {
    Bytes b;
    // The cast to unsigned char prevents sign extension: where char is signed, the byte 0xE7 would
    // otherwise become 0xFFE7 instead of 0x00E7.
    for (char c : ascii) put16(b, static_cast<unsigned char>(c));
    return b;
}

Bytes login7Payload(const LoginFields& f) {
    const std::vector<Bytes> strings = {utf16("testhost"),     utf16(f.user),      utf16(f.password),
                                        utf16(f.app),          utf16("127.0.0.1"), {},
                                        utf16("tds-test-lib"), utf16(f.language),  utf16(f.database)};
    Bytes fixed;
    put32(fixed, 0);  // length, set below
    put32(fixed, f.tdsVersion);
    put32(fixed, f.packetSize);
    put32(fixed, 7);     // client program version
    put32(fixed, 4242);  // client pid
    put32(fixed, 0);     // connection id
    fixed.insert(fixed.end(), {0xE0, 0x03, 0x00, 0x00});
    put32(fixed, 0);      // time zone
    put32(fixed, 0x409);  // LCID
    const std::size_t tableSize = 94 - 36;
    std::uint16_t offset = 94;
    Bytes table, data;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        Bytes s = strings[i];
        if (i == 2)  // the password travels with nibbles swapped and XOR 0xA5
            for (auto& byte : s) byte = static_cast<std::uint8_t>(((byte << 4) | (byte >> 4)) ^ 0xA5);
        put16(table, offset);
        put16(table, static_cast<std::uint16_t>(s.size() / 2));
        data.insert(data.end(), s.begin(), s.end());
        offset = static_cast<std::uint16_t>(offset + s.size());
    }
    table.insert(table.end(), 6, 0);  // client id
    for (int i = 0; i < 3; ++i) {     // SSPI, attach db file, change password
        put16(table, offset);
        put16(table, 0);
    }
    put32(table, 0);  // cbSSPILong
    if (table.size() != tableSize) throw std::logic_error("LOGIN7 offset table size");
    Bytes all = fixed;
    all.insert(all.end(), table.begin(), table.end());
    all.insert(all.end(), data.begin(), data.end());
    std::uint32_t len = static_cast<std::uint32_t>(all.size());
    for (int i = 0; i < 4; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(len >> (8 * i));
    return all;
}

Bytes preLoginPayload(std::uint8_t encryption) {
    // VERSION at 11 (6 bytes), ENCRYPTION at 17 (1 byte), terminator
    return {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00,
            0x01, 0xFF, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, encryption};
}

// The header block is 22 bytes: its own total (4) plus one header of 18, made of length (4), type
// (2), descriptor (8) and request count (4). Versions before 7.2 send the text alone.
Bytes sqlBatchPayload(const std::string& ascii, bool allHeaders) {
    Bytes b;
    if (allHeaders) {
        put32(b, 22);  // total
        put32(b, 18);  // this header
        put16(b, 2);   // transaction descriptor
        put32(b, 0);
        put32(b, 0);
        put32(b, 1);  // outstanding requests
    }
    Bytes text = utf16(ascii);
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

RpcPayload::RpcPayload(bool allHeaders) {
    // A batch with empty text is exactly the ALL_HEADERS block, which an RPC body starts with as
    // well.
    if (allHeaders) b_ = sqlBatchPayload("", true);
}

RpcPayload& RpcPayload::procId(std::uint16_t id) {
    // 0xFFFF stands where a name length would be and says that a procedure number follows.
    put16(b_, 0xFFFF);
    put16(b_, id);
    put16(b_, 0);  // option flags
    return *this;
}

RpcPayload& RpcPayload::procName(const std::string& ascii) {
    put16(b_, static_cast<std::uint16_t>(ascii.size()));
    Bytes name = utf16(ascii);
    b_.insert(b_.end(), name.begin(), name.end());
    put16(b_, 0);
    return *this;
}

void RpcPayload::paramHead(const std::string& name, std::uint8_t status) {
    // The length is one byte and counts characters, so a name can have at most 255.
    b_.push_back(static_cast<std::uint8_t>(name.size()));
    Bytes n = utf16(name);
    b_.insert(b_.end(), n.begin(), n.end());
    b_.push_back(status);
}

// The size appears twice: as the width of the type and as the length of this value. A null keeps
// the type's width and has length 0 with no data.
RpcPayload& RpcPayload::intParam(const std::string& name, std::optional<std::int64_t> value, std::uint8_t size,
                                 std::uint8_t status) {
    paramHead(name, status);
    b_.push_back(0x26);
    b_.push_back(size);
    if (!value) {
        b_.push_back(0);
        return *this;
    }
    b_.push_back(size);
    // Shifting the unsigned form sends the two's complement low byte first. A size below 8 drops
    // the upper bytes, so the value has to fit the size.
    for (std::uint8_t i = 0; i < size; ++i)
        b_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(*value) >> (8 * i)));
    return *this;
}

namespace {

const Bytes kCollation = {0x09, 0x04, 0xD0, 0x00, 0x00};

// The declared size decides the layout of the value: 0xFFFF announces a (max) type sent in chunks,
// anything else a value with a 16-bit byte length.
void putText(Bytes& b, const std::optional<Bytes>& data, bool max, std::uint16_t size) {
    put16(b, max ? 0xFFFF : size);
    b.insert(b.end(), kCollation.begin(), kCollation.end());
    if (!max) {
        if (!data) {
            // As a value length 0xFFFF means null, which differs from length 0, the empty string.
            put16(b, 0xFFFF);
            return;
        }
        put16(b, static_cast<std::uint16_t>(data->size()));
        b.insert(b.end(), data->begin(), data->end());
        return;
    }
    if (!data) {
        // A null (max) value is a 64-bit total with all bits set; no chunks and no terminator
        // follow.
        put32(b, 0xFFFFFFFF);
        put32(b, 0xFFFFFFFF);
        return;
    }
    // The total is 64 bits wide; the upper half is always 0 here.
    put32(b, static_cast<std::uint32_t>(data->size()));
    put32(b, 0);
    // For 24 bytes this gives 12 and 12, for 6 bytes 2 and 4. Rounding to an even number keeps a
    // UTF-16 unit from being split.
    const std::size_t half = data->size() / 4 * 2;  // two chunks, each of whole UTF-16 units
    for (auto [from, to] : {std::pair{std::size_t{0}, half}, std::pair{half, data->size()}}) {
        // A chunk of length 0 is the terminator, so an empty half must be left out: a single byte
        // gives half = 0, and writing that chunk would end the value before its data.
        if (from == to) continue;
        put32(b, static_cast<std::uint32_t>(to - from));
        b.insert(b.end(), data->begin() + static_cast<std::ptrdiff_t>(from),
                 data->begin() + static_cast<std::ptrdiff_t>(to));
    }
    put32(b, 0);
}

}  // namespace

RpcPayload& RpcPayload::nvarcharParam(const std::string& name, const std::optional<std::u16string>& value, bool max,
                                      std::uint8_t status) {
    paramHead(name, status);
    b_.push_back(0xE7);
    std::optional<Bytes> data;
    if (value) {
        data.emplace();
        for (char16_t u : *value) put16(*data, static_cast<std::uint16_t>(u));
    }
    // 8000 is in bytes, so it stands for 4000 UTF-16 units here and 8000 characters in
    // varcharParam.
    putText(b_, data, max, 8000);
    return *this;
}

RpcPayload& RpcPayload::varcharParam(const std::string& name, const std::optional<std::string>& bytes, bool max) {
    paramHead(name, 0);
    b_.push_back(0xA7);
    std::optional<Bytes> data;
    if (bytes) data = Bytes(bytes->begin(), bytes->end());
    putText(b_, data, max, 8000);
    return *this;
}

// Appends bytes unchecked, which is how tests add separators and malformed parameters.
RpcPayload& RpcPayload::raw(const Bytes& bytes) {
    b_.insert(b_.end(), bytes.begin(), bytes.end());
    return *this;
}

TdsTestClient::TdsTestClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("connect failed");
}

TdsTestClient::~TdsTestClient() {
    ::close(fd_);
}

void TdsTestClient::sendRaw(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may accept fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns writing to
        // a closed connection into an error return; otherwise SIGPIPE would end the test process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        sent += static_cast<std::size_t>(n);
    }
}

// packetSize includes the 8-byte header and must be larger than 8, or the loop makes no progress.
// The do-while sends one packet even for an empty payload, which an attention relies on. The last
// packet carries the end-of-message bit, and firstStatus is added to the first alone.
void TdsTestClient::send(std::uint8_t type, const Bytes& payload, std::size_t packetSize, std::uint8_t firstStatus) {
    std::size_t body = packetSize - 8, pos = 0;
    std::uint8_t id = 1;
    do {
        std::size_t n = std::min(body, payload.size() - pos);
        bool last = pos + n == payload.size();
        std::uint8_t status = static_cast<std::uint8_t>((last ? 0x01 : 0x00) | (pos == 0 ? firstStatus : 0));
        // The length is big-endian and counts the header: 504 bytes of payload give 512, sent as
        // 02 00. The packet id wraps around after 255.
        Bytes p = {type, status, static_cast<std::uint8_t>((n + 8) >> 8), static_cast<std::uint8_t>(n + 8), 0, 0,
                   id++, 0};
        p.insert(p.end(), payload.begin() + static_cast<long>(pos), payload.begin() + static_cast<long>(pos + n));
        sendRaw(p);
        pos += n;
    } while (pos < payload.size());
}

void TdsTestClient::closeWrite() {
    ::shutdown(fd_, SHUT_WR);
}

// Keeps two failures apart: silence throws, while a closed or broken connection returns false,
// even after part of the bytes. The timeout applies to each wait, not to the whole read.
bool TdsTestClient::readExact(std::uint8_t* out, std::size_t n, int timeoutMs) {
    std::size_t got = 0;
    while (got < n) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) throw std::runtime_error("no answer from the server in time");
        ssize_t r = ::recv(fd_, out + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

std::optional<Bytes> TdsTestClient::readRaw(std::size_t n, int timeoutMs) {
    Bytes out(n);
    if (!readExact(out.data(), n, timeoutMs)) return std::nullopt;
    return out;
}

std::optional<Packet> TdsTestClient::readPacket(int timeoutMs) {
    std::uint8_t h[8];
    if (!readExact(h, 8, timeoutMs)) return std::nullopt;
    Packet p;
    p.type = h[0];
    p.status = h[1];
    p.wireLength = static_cast<std::size_t>(h[2] << 8 | h[3]);
    p.spid = static_cast<std::uint16_t>(h[4] << 8 | h[5]);
    // Needed before the subtraction below, which would wrap around to a huge size.
    if (p.wireLength < 8) throw std::runtime_error("server sent a packet shorter than its header");
    p.body.resize(p.wireLength - 8);
    // Once a header has arrived, a close is an error rather than nullopt. A packet without a body
    // passes, since reading 0 bytes succeeds at once.
    if (!readExact(p.body.data(), p.body.size(), timeoutMs)) throw std::runtime_error("server truncated a packet");
    return p;
}

// Packets are collected until the end-of-message bit and their bodies joined before parsing,
// because a token may run across a packet boundary.
std::optional<Reply> TdsTestClient::readReply(std::uint32_t tdsVersion, int timeoutMs) {
    Reply reply;
    Bytes stream;
    for (;;) {
        std::optional<Packet> p = readPacket(timeoutMs);
        if (!p) {
            if (reply.packets.empty()) return std::nullopt;
            throw std::runtime_error("server closed in the middle of a reply");
        }
        stream.insert(stream.end(), p->body.begin(), p->body.end());
        reply.packets.push_back(std::move(*p));
        if (reply.packets.back().status & 0x01) break;
    }
    // A PRELOGIN answer has packet type 0x04 as well, but begins with option 0x00, which is not a
    // token; for it the tokens stay empty and the raw bytes remain in packets.
    if (reply.packets.front().type == 0x04 && !stream.empty() && stream[0] != 0x00)
        reply.tokens = parseTokens(stream, tdsVersion);
    return reply;
}

// A closed connection counts as readable and recv then returns 0, or an error after a reset. If an
// unread reply is still waiting, the result is false and one byte of it is consumed, so read
// replies first.
bool TdsTestClient::closedByServer(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    std::uint8_t byte;
    return ::recv(fd_, &byte, 1, 0) <= 0;
}

// A rejected login still returns a Reply, with the error among its tokens; nullopt means the
// server closed without answering.
std::optional<Reply> TdsTestClient::logIn(const LoginFields& f) {
    send(0x12, preLoginPayload(0x00));
    if (!readReply(f.tdsVersion)) return std::nullopt;
    send(0x10, login7Payload(f));
    return readReply(f.tdsVersion);
}

std::vector<Token> parseTokens(const Bytes& stream, std::uint32_t tdsVersion) {
    // From 7.2 on, DONE row counts take 8 bytes instead of 4, and line numbers and user types 4
    // instead of 2. Choosing wrongly shifts everything that follows.
    const bool wide = tdsVersion >= 0x72000000;
    std::vector<Token> out;
    // Kept across tokens: COLMETADATA fills it and the rows after it are read with it.
    std::vector<ColumnInfo> columns;
    Cursor c(stream);
    while (!c.done()) {
        Token t;
        t.type = c.u8();
        switch (t.type) {
            case 0xFD:
            case 0xFE:
            case 0xFF:
                t.status = c.u16();
                t.command = c.u16();
                t.rowCount = wide ? c.u64() : c.u32();
                break;
            case 0xAA:
            case 0xAB: {
                c.u16();
                t.number = static_cast<std::int32_t>(c.u32());
                c.u8();
                t.severity = c.u8();
                // The message text has a 16-bit character count, the server and procedure names
                // below just one byte each. Those names are read to move past them and then
                // dropped.
                t.text = c.ucs2(c.u16());
                c.ucs2(c.u8());
                c.ucs2(c.u8());
                if (wide) c.u32();
                else c.u16();
                break;
            }
            case 0xAD: {
                std::uint16_t len = c.u16();
                c.u8();
                t.tdsVersion = c.u32be();
                std::uint8_t chars = c.u8();
                t.text = c.ucs2(chars);
                c.skip(4);
                // For "Microsoft SQL Server", 20 characters, the length must be 1 + 4 + 1 + 40 + 4
                // = 50. A client may use this field to skip the token, so a wrong value matters
                // even if the content parses.
                if (len != 1 + 4 + 1 + chars * 2 + 4) throw std::runtime_error("LOGINACK length field wrong");
                break;
            }
            case 0xE3: {
                std::uint16_t len = c.u16();
                t.envType = c.u8();
                std::uint8_t n = c.u8();
                // These types carry raw bytes and count bytes; the others count UTF-16 characters.
                // A new collation (type 7) of 5 bytes with an empty old value therefore has the
                // length 1 + 1 + 5 + 1 = 8.
                bool binary = t.envType == 7 || t.envType == 8 || t.envType == 9 || t.envType == 10 || t.envType == 18;
                t.text = binary ? c.bytes(n) : c.ucs2(n);
                std::uint8_t o = c.u8();
                t.oldValue = binary ? c.bytes(o) : c.ucs2(o);
                std::size_t expect = 1 + 1 + (binary ? n : n * 2u) + 1 + (binary ? o : o * 2u);
                if (len != expect) throw std::runtime_error("ENVCHANGE length field wrong");
                break;
            }
            case 0x79: t.returnStatus = static_cast<std::int32_t>(c.u32()); break;
            // The fields of Token are reused: number holds the parameter's ordinal, text its name
            // and row its single value.
            case 0xAC: {  // RETURNVALUE of an INTN
                t.number = c.u16();
                t.text = c.ucs2(c.u8());
                t.status = c.u8();
                if (wide) c.u32();
                else c.u16();
                c.u16();
                if (c.u8() != 0x26) throw std::runtime_error("unexpected RETURNVALUE type");
                if (c.u8() != 4) throw std::runtime_error("unexpected RETURNVALUE size");
                std::uint8_t n = c.u8();
                if (n == 0) t.row.push_back(std::nullopt);
                else if (n == 4) t.row.push_back(std::to_string(static_cast<std::int32_t>(c.u32())));
                else throw std::runtime_error("INTN length");
                break;
            }
            case 0x81: {
                columns.clear();
                std::uint16_t count = c.u16();
                for (std::uint16_t i = 0; i < count; ++i) {
                    if (wide) c.u32();
                    else c.u16();
                    c.u16();
                    ColumnInfo col{c.u8()};
                    if (col.type == 0x26) c.u8();
                    else if (col.type == 0xA7 || col.type == 0xE7) {
                        // A declared size of 0xFFFF marks a (max) type. The 5 bytes skipped next
                        // are the collation.
                        col.plp = c.u16() == 0xFFFF;
                        c.skip(5);
                    } else throw std::runtime_error("unexpected column type");
                    c.ucs2(c.u8());
                    columns.push_back(col);
                }
                break;
            }
            case 0xD1:
                // A row has neither a length nor a column count, so it is read purely by the last
                // COLMETADATA.
                for (const ColumnInfo& col : columns) {
                    if (col.type == 0x26) {
                        std::uint8_t n = c.u8();
                        if (n == 0) t.row.push_back(std::nullopt);
                        else if (n == 4) t.row.push_back(std::to_string(static_cast<std::int32_t>(c.u32())));
                        else throw std::runtime_error("INTN length");
                    } else if (col.plp) {
                        const std::uint64_t total = c.u64();
                        // Null has no chunks and no terminator, so nothing more may be read for
                        // this column.
                        if (total == 0xFFFFFFFFFFFFFFFFull) {
                            t.row.push_back(std::nullopt);
                            continue;
                        }
                        std::string value;
                        // Chunks are joined up to the one of length 0. Each is decoded by itself,
                        // so an nvarchar chunk must hold whole UTF-16 units.
                        for (std::uint32_t chunk = c.u32(); chunk != 0; chunk = c.u32())
                            value += col.type == 0xE7 ? c.ucs2(chunk / 2u) : c.bytes(chunk);
                        t.row.push_back(value);
                    } else {
                        // The length is in bytes for both types, so nvarchar halves it to get
                        // characters.
                        std::uint16_t n = c.u16();
                        if (n == 0xFFFF) t.row.push_back(std::nullopt);
                        else t.row.push_back(col.type == 0xE7 ? c.ucs2(n / 2u) : c.bytes(n));
                    }
                }
                break;
            // Without knowing a token's layout there is no way to find the next one, so parsing
            // can't go on.
            default: throw std::runtime_error("unknown token " + std::to_string(t.type));
        }
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace tdstest
