/*
 * Decodes the RPCs of one request and hands them one at a time to a callback. The optional header
 * block is skipped first; then a Parser reads each procedure name or id, the option flags and the
 * parameters until a separator or the end. The TDS version decides whether the header block is
 * expected and which separator byte counts. Each parameter goes through a dispatch on its type
 * byte, which consumes the value even where its contents are not kept. The body is parsed twice,
 * so malformed input is found before the callback sees its first RPC.
 */
#include "RpcRequestParser.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "ByteBuffer.h"
#include "Requests.h"
#include "TdsProtocol.h"
#include "Text.h"

namespace sim::tds {
namespace {

constexpr std::uint16_t kProcIdSwitch = 0xFFFF;
constexpr std::size_t kCollationSize = 5;

// Between the RPCs of one request: BatchFlag, 0x80 before TDS 7.2 and 0xFF from 7.2 on;
// NoExecFlag (0xFE) asks for an RPC that is not run, which this server does not offer.
constexpr std::uint8_t kBatchFlagOld = 0x80;
constexpr std::uint8_t kBatchFlag72 = 0xFF;
constexpr std::uint8_t kNoExecFlag = 0xFE;

namespace status_flag {
constexpr std::uint8_t kByRef = 0x01;
constexpr std::uint8_t kDefault = 0x02;
constexpr std::uint8_t kEncrypted = 0x08;
}  // namespace status_flag

// A type whose id alone settles the size of its value, so no length byte comes before the value.
struct FixedType {
    std::uint8_t id;
    std::uint8_t size;
    const char* name;
};

constexpr std::array<FixedType, 12> kFixedTypes{{
    {data_type::kNull, 0, "null"},
    {data_type::kInt1, 1, "tinyint"},
    {data_type::kBit, 1, "bit"},
    {data_type::kInt2, 2, "smallint"},
    {data_type::kInt4, 4, "int"},
    {data_type::kInt8, 8, "bigint"},
    {data_type::kDateTim4, 4, "smalldatetime"},
    {data_type::kFlt4, 4, "real"},
    {data_type::kMoney, 8, "money"},
    {data_type::kDateTime, 8, "datetime"},
    {data_type::kFlt8, 8, "float"},
    {data_type::kMoney4, 4, "smallmoney"},
}};

const char* integerName(std::uint32_t size) {
    switch (size) {
        case 1: return "tinyint";
        case 2: return "smallint";
        case 4: return "int";
        default: return "bigint";
    }
}

// Joins the bytes from the last, most significant one down, then extends the sign. FE FF gives
// 0xFFFE; bit 15 is set, so every bit from 16 up is filled and the result is -2. The span must not
// be empty, since bits - 1 would wrap; the callers pass 1, 2, 4 or 8 bytes.
std::int64_t signedLittleEndian(std::span<const std::uint8_t> b, bool unsignedByte) {
    std::uint64_t v = 0;
    for (std::size_t i = b.size(); i-- > 0;) v = (v << 8) | b[i];
    if (b.size() == 1 && unsignedByte) return static_cast<std::int64_t>(v);  // tinyint is 0..255
    const unsigned bits = static_cast<unsigned>(b.size() * 8);
    // An eight-byte value already fills the result, and shifting a 64-bit number by 64 is
    // undefined, so that size skips this step.
    if (bits < 64 && (v >> (bits - 1)) & 1) v |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(v);
}

std::string cp1252Text(std::span<const std::uint8_t> b) {
    return text::cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

std::string unicodeText(std::span<const std::uint8_t> b) {
    if (b.size() % 2 != 0) throw ProtocolError("Unicode parameter value is not whole UTF-16");
    return utf16leToUtf8(b);
}

// One pass over a request body. All methods share the position in r_, so each must consume exactly
// the bytes of its own part, ignored values included; otherwise the next read takes data for a
// type or a length.
class Parser {
public:
    Parser(std::span<const std::uint8_t> body, std::uint32_t tdsVersion)
        : r_(body), tds72_(tdsVersion >= tds_version::k72) {}

    // The RPC passed to take is a temporary, valid only during the call; a callback that needs it
    // later must copy it. The first RPC is read without a separator before it.
    void each(const std::function<void(const RpcRequest&)>& take) {
        take(request());
        while (r_.remaining() > 0) {
            const std::uint8_t flag = r_.u8();
            if (flag == kNoExecFlag && tds72_) throw ProtocolError("RPC with NoExecFlag is not served");
            // The accepted separator depends on the version: a 7.2 client that sends 0x80 is
            // refused, and so is an older one that sends 0xFF.
            if (flag != (tds72_ ? kBatchFlag72 : kBatchFlagOld))
                throw ProtocolError("bad separator between batched RPCs");
            if (r_.remaining() == 0) break;  // a trailing separator ends the request
            take(request());
        }
    }

private:
    RpcRequest request() {
        RpcRequest rpc;
        const std::uint16_t length = r_.u16();
        // The first word is either the marker for a numeric id or the name's length in UTF-16
        // units, so a length of 13 means 26 bytes of name.
        if (length == kProcIdSwitch) {
            rpc.procId = r_.u16();
            rpc.procName = systemProcedureName(rpc.procId);
        } else {
            if (length == 0) throw ProtocolError("RPC without a procedure name");
            rpc.procName = utf16leToUtf8(r_.take(std::size_t{length} * 2));
        }
        r_.u16();  // option flags: recompile and metadata hints change nothing here
        // No parameter count is sent. The list ends at the end of the body or at a separator,
        // which stays unread for each() to check.
        while (r_.remaining() > 0 && !atSeparator()) {
            RpcParameter p = parameter();
            if (rpc.parameters.size() < kMaxRpcParameters) rpc.parameters.push_back(std::move(p));
            else rpc.tooManyParameters = true;  // checked to the end, kept no further
        }
        return rpc;
    }

    // The byte looked at is either a separator or the name length that opens the next parameter.
    // Callers must make sure a byte remains.
    bool atSeparator() const {
        const std::uint8_t next = peek();
        return tds72_ ? (next == kBatchFlag72 || next == kNoExecFlag) : next == kBatchFlagOld;
    }

    std::uint8_t peek() const {
        // Reading from a copy leaves the position of r_ where it was.
        ByteReader copy = r_;
        return copy.u8();
    }

    RpcParameter parameter() {
        RpcParameter p;
        const std::uint8_t nameLength = r_.u8();
        p.name = utf16leToUtf8(r_.take(std::size_t{nameLength} * 2));
        const std::uint8_t status = r_.u8();
        if (status & status_flag::kEncrypted) throw ProtocolError("encrypted parameters are not served");
        p.output = (status & status_flag::kByRef) != 0;
        p.useDefault = (status & status_flag::kDefault) != 0;
        // The type and value are read even when the default is asked for, because their bytes are
        // in the stream either way.
        typedValue(p);
        return p;
    }

    // Fills in the type and, unless it is NULL, the value. Types of fixed size are looked up
    // first, since they have no size or length bytes; the rest go to the switch, where each case
    // reads its own type details before the value. An unknown id has to throw, because without its
    // layout the start of the next parameter cannot be found.
    void typedValue(RpcParameter& p) {
        const std::uint8_t id = r_.u8();
        for (const FixedType& f : kFixedTypes) {
            if (f.id != id) continue;
            p.type.name = f.name;
            auto bytes = r_.take(f.size);
            if (id == data_type::kNull) return;
            if (id == data_type::kBit) return bit(p, bytes);
            if (id == data_type::kInt1 || id == data_type::kInt2 || id == data_type::kInt4 || id == data_type::kInt8)
                return integer(p, bytes);
            return;  // a type the engine does not take: it refuses the value by its name
        }
        switch (id) {
            case data_type::kIntN: {
                const std::uint8_t size = r_.u8();
                if (size != 1 && size != 2 && size != 4 && size != 8) throw ProtocolError("bad INTN size");
                p.type.name = integerName(size);
                // Kind and size are set before the length is looked at, so a NULL still carries
                // its integer type. A size of 4 with length 0 is a NULL int; with length 4 the
                // value follows.
                p.type.kind = RpcTypeKind::Integer;
                p.type.size = size;
                const std::uint8_t length = r_.u8();
                if (length == 0) return;
                if (length != size) throw ProtocolError("INTN value of the wrong size");
                return integer(p, r_.take(length));
            }
            case data_type::kBitN: {
                if (r_.u8() != 1) throw ProtocolError("bad BITN size");
                p.type.name = "bit";
                p.type.kind = RpcTypeKind::Bit;
                const std::uint8_t length = r_.u8();
                if (length == 0) return;
                if (length != 1) throw ProtocolError("BITN value of the wrong size");
                return bit(p, r_.take(1));
            }
            case data_type::kGuid: return otherByteLength(p, "uniqueidentifier", true);
            case data_type::kFltN: return otherByteLength(p, "float", true);
            case data_type::kMoneyN: return otherByteLength(p, "money", true);
            case data_type::kDateTimN: return otherByteLength(p, "datetime", true);
            case data_type::kDecimalN:
            case data_type::kNumericN:
            case data_type::kDecimal:
            case data_type::kNumeric:
                // These three bytes belong to the type description and must be passed over to
                // reach the value's length byte.
                r_.u8();  // length
                r_.u8();  // precision
                r_.u8();  // scale
                return otherByteLength(
                    p, id == data_type::kDecimalN || id == data_type::kDecimal ? "decimal" : "numeric", false);
            // A date has no size or scale byte; its value length follows the type id directly.
            case data_type::kDateN: return otherByteLength(p, "date", false);
            case data_type::kTimeN:
            case data_type::kDateTime2N:
            case data_type::kDateTimeOffsetN:
                r_.u8();  // scale
                return otherByteLength(p,
                                       id == data_type::kTimeN        ? "time"
                                       : id == data_type::kDateTime2N ? "datetime2"
                                                                      : "datetimeoffset",
                                       false);
            case data_type::kChar:
            case data_type::kVarChar: {
                p.type.kind = RpcTypeKind::VarChar;
                p.type.name = id == data_type::kChar ? "char" : "varchar";
                p.type.size = r_.u8();
                const std::uint8_t length = r_.u8();
                if (length > p.type.size) throw ProtocolError("value longer than its declared size");
                if (length > 0) p.value = cp1252Text(r_.take(length));  // 0 is NULL in these old types
                return;
            }
            case data_type::kBinary:
            case data_type::kVarBinary: r_.u8(); return otherByteLength(p, "varbinary", false);
            case data_type::kBigVarChar:
            case data_type::kBigChar:
            case data_type::kNVarChar:
            case data_type::kNChar: return shortLengthText(p, id);
            case data_type::kBigVarBinary:
            case data_type::kBigBinary: {
                p.type.name = id == data_type::kBigBinary ? "binary" : "varbinary";
                const std::uint16_t size = r_.u16();
                if (size == kNullUShortLength) {
                    if (id != data_type::kBigVarBinary) throw ProtocolError("binary(max) does not exist");
                    plp();
                } else {
                    shortLengthValue(size);
                }
                return;
            }
            case data_type::kText:
            case data_type::kNText:
            case data_type::kImage: return longLengthValue(p, id);
            default: throw ProtocolError("parameter type " + std::to_string(id) + " is not served");
        }
    }

    void integer(RpcParameter& p, std::span<const std::uint8_t> bytes) {
        p.type.kind = RpcTypeKind::Integer;
        p.type.size = static_cast<std::uint32_t>(bytes.size());
        p.value = signedLittleEndian(bytes, true);
    }

    void bit(RpcParameter& p, std::span<const std::uint8_t> bytes) {
        p.type.kind = RpcTypeKind::Bit;
        p.type.size = 1;
        p.value = std::int64_t{bytes[0] != 0};
    }

    // A value with a one-byte length, 0 meaning NULL; its contents are not read.
    void otherByteLength(RpcParameter& p, const char* name, bool sizeInTypeInfo) {
        p.type.name = name;
        // The nullable GUID, float, money and datetime types have a maximum size ahead of the
        // value's length. Callers that pass false have read their type bytes already or have none.
        if (sizeInTypeInfo) r_.u8();
        const std::uint8_t length = r_.u8();
        r_.skip(length);
        if (length > 0) p.value = std::string{};  // not NULL; the engine refuses it by type
    }

    void shortLengthText(RpcParameter& p, std::uint8_t id) {
        const bool unicode = id == data_type::kNVarChar || id == data_type::kNChar;
        p.type.kind = unicode ? RpcTypeKind::NVarChar : RpcTypeKind::VarChar;
        p.type.name = id == data_type::kBigChar ? "char"
                      : id == data_type::kNChar ? "nchar"
                      : unicode                 ? "nvarchar"
                                                : "varchar";
        const std::uint16_t size = r_.u16();
        r_.skip(kCollationSize);
        std::optional<std::span<const std::uint8_t>> bytes;
        // Declared out here because bytes may point into it: the joined chunks must live until the
        // conversion at the end of the method.
        std::string chunked;
        if (size == kNullUShortLength) {
            if (id == data_type::kBigChar || id == data_type::kNChar) throw ProtocolError("char(max) does not exist");
            // Set before the chunks are read, so a NULL of a max type is still marked as max.
            p.type.max = true;
            auto joined = plp();
            if (!joined) return;
            chunked = std::move(*joined);
            bytes = std::span(reinterpret_cast<const std::uint8_t*>(chunked.data()), chunked.size());
        } else {
            p.type.size = size;
            bytes = shortLengthValue(size);
            if (!bytes) return;
        }
        p.value = unicode ? unicodeText(*bytes) : cp1252Text(*bytes);
    }

    // Returns no value for NULL and an empty span for length 0, so an empty string stays distinct
    // from NULL. The result is a view of the request's bytes, not a copy.
    std::optional<std::span<const std::uint8_t>> shortLengthValue(std::uint16_t size) {
        const std::uint16_t length = r_.u16();
        if (length == kNullUShortLength) return std::nullopt;
        if (length > size) throw ProtocolError("value longer than its declared size");
        return r_.take(length);
    }

    // PLP_BODY: a total length (or unknown), then chunks until one of length 0.
    std::optional<std::string> plp() {
        const std::uint64_t total = r_.u64();
        if (total == kPlpNull) return std::nullopt;
        // Refuses an impossible total before any chunk is read. The bytes left also include the
        // chunk lengths, so this is only an upper bound; the exact comparison comes after the
        // loop.
        if (total != kPlpUnknownLength && total > r_.remaining()) throw ProtocolError("PLP length past the message");
        std::string out;
        for (;;) {
            const std::uint32_t chunk = r_.u32();
            if (chunk == 0) break;
            auto part = r_.take(chunk);
            out.append(reinterpret_cast<const char*>(part.data()), part.size());
        }
        if (total != kPlpUnknownLength && out.size() != total) throw ProtocolError("PLP chunks do not add up");
        return out;
    }

    // Text and image values have four-byte lengths and arrive in one piece. Text and ntext carry a
    // collation between the declared size and the value length, and image does not, so skipping it
    // there would misplace the length. Image contents are consumed but replaced by an empty
    // string, which keeps the value distinct from NULL.
    void longLengthValue(RpcParameter& p, std::uint8_t id) {
        const bool text = id != data_type::kImage;
        p.type.kind = id == data_type::kNText  ? RpcTypeKind::NVarChar
                      : id == data_type::kText ? RpcTypeKind::VarChar
                                               : RpcTypeKind::Other;
        p.type.name = id == data_type::kNText ? "ntext" : id == data_type::kText ? "text" : "image";
        p.type.max = true;
        r_.u32();  // declared size
        if (text) r_.skip(kCollationSize);
        const std::uint32_t length = r_.u32();
        if (length == kNullLongLength) return;
        auto bytes = r_.take(length);
        if (id == data_type::kNText) p.value = unicodeText(bytes);
        else if (id == data_type::kText) p.value = cp1252Text(bytes);
        else p.value = std::string{};
    }

    ByteReader r_;
    bool tds72_;
};

}  // namespace

void forEachRpcRequest(std::span<const std::uint8_t> payload, std::uint32_t tdsVersion,
                       const std::function<void(const RpcRequest&)>& run) {
    const std::size_t start = tdsVersion >= tds_version::k72 ? allHeadersLength(payload) : 0;
    const auto body = payload.subspan(start);
    // A full pass that discards its results. If the third RPC of a request is malformed, this
    // throws before run has seen the first, so no request is half carried out because of bad
    // framing. Parsing again, in place of storing the results, keeps just one decoded RPC at a
    // time.
    Parser(body, tdsVersion).each([](const RpcRequest&) {});
    Parser(body, tdsVersion).each(run);
}

// Copies every RPC into the result, so all the decoded values are held at once; forEachRpcRequest
// avoids that for callers that can take them one by one.
std::vector<RpcRequest> parseRpcRequests(std::span<const std::uint8_t> payload, std::uint32_t tdsVersion) {
    std::vector<RpcRequest> out;
    forEachRpcRequest(payload, tdsVersion, [&](const RpcRequest& r) { out.push_back(r); });
    return out;
}

}  // namespace sim::tds
