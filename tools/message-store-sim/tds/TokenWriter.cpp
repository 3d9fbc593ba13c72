/*
 * Encodes the tokens of a reply, from the login answer to rows and DONEs, by appending bytes to
 * the caller's ByteWriter. No state is kept between calls; what depends on the client comes in the
 * TokenContext, whose TDS version selects field widths and the form of (max) columns. A row
 * describes none of its own types, so writeRow must get the same columns and context as the
 * writeColMetadata before it. Both use the same helpers to choose a column's form and declared
 * size, and a change to one side needs the same change on the other.
 */
#include "TokenWriter.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "ServerIdentity.h"
#include "TdsProtocol.h"
#include "Text.h"

namespace sim::tds {
namespace {

// The limit for a varchar or nvarchar that is not (max): 8000 single-byte characters or 4000
// UTF-16 units.
constexpr std::uint16_t kMaxVarBytes = 8000;
constexpr std::uint8_t kIntSize = 4;

// The token's length field comes first; it is filled in once the body is written.
class LengthPrefixed {
public:
    // Create it right after the token byte, because the field is reserved at the current end of
    // the buffer. An offset is kept rather than a pointer, so it stays right when the buffer
    // grows.
    explicit LengthPrefixed(ByteWriter& w) : w_(w), at_(w.size()) { w_.u16(0); }
    // The length excludes the field's own two bytes: with the field at offset 1 and the buffer
    // ending at 13, it is 13 - 1 - 2 = 10. It is patched when the scope ends, so everything
    // written before then counts as body.
    ~LengthPrefixed() { w_.patchU16(at_, static_cast<std::uint16_t>(w_.size() - at_ - 2)); }
    LengthPrefixed(const LengthPrefixed&) = delete;
    LengthPrefixed& operator=(const LengthPrefixed&) = delete;

private:
    ByteWriter& w_;
    std::size_t at_;
};

// From TDS 7.2 on, a (max) column is sent in chunks with an 8-byte total length. Int columns are
// excluded whatever their maxLength says.
bool sentAsPlp(const TokenContext& ctx, const Column& c) {
    return c.type != ColumnType::Int && c.maxLength == Column::kMax && ctx.wideCounts();
}

// TDS 7.1 has no PLP: SQL Server sends a (max) column to such a client as text or ntext, whole.
bool sentAsLob(const TokenContext& ctx, const Column& c) {
    // At most one of sentAsPlp and sentAsLob holds for a column. When neither does, the column is
    // an Int or text with a 2-byte length.
    return c.type != ColumnType::Int && c.maxLength == Column::kMax && !ctx.wideCounts();
}

constexpr std::uint32_t kTextMaxBytes = 0x7FFFFFFF;   // text's declared length
constexpr std::uint32_t kNTextMaxBytes = 0x7FFFFFFE;  // ntext's: 2^30 - 1 characters
constexpr std::uint8_t kTextPointerSize = 16;
constexpr std::size_t kTextTimestampSize = 8;

// A text or ntext value: its text pointer, timestamp and the whole value.
void writeLob(ByteWriter& w, std::span<const std::uint8_t> bytes) {
    // A pointer length other than zero marks the value as present, so even an empty string gets
    // the full 29 bytes ahead of its data: 1 + 16 + 8 + 4. The pointer and timestamp are zero
    // filler.
    w.u8(kTextPointerSize);
    for (std::uint8_t i = 0; i < kTextPointerSize; ++i) w.u8(0);
    for (std::size_t i = 0; i < kTextTimestampSize; ++i) w.u8(0);
    w.u32(static_cast<std::uint32_t>(bytes.size()));
    w.raw(bytes);
}

// PLP_BODY: the total length, the value as one chunk, the terminator.
void writePlp(ByteWriter& w, std::span<const std::uint8_t> bytes) {
    w.u64(bytes.size());
    // An empty value must skip the chunk, because a chunk length of zero is itself the terminator.
    // Empty text takes 8 + 4 = 12 bytes, while two bytes of text take 8 + 4 + 2 + 4 = 18.
    if (!bytes.empty()) {
        w.u32(static_cast<std::uint32_t>(bytes.size()));
        w.raw(bytes);
    }
    w.u32(0);
}

std::uint16_t declaredBytes(const Column& c) {
    // A length of 0 counts as unspecified and gets the largest size. An NVarChar of 50 declares
    // 100 bytes, one of 5000 is held to 8000, and a VarChar of 1 is raised to 2.
    std::uint32_t chars = c.maxLength == 0 ? kMaxVarBytes : c.maxLength;
    std::uint32_t bytes = c.type == ColumnType::NVarChar ? chars * 2 : chars;
    return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(bytes, 2, kMaxVarBytes));
}

bool fitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The value must not be NULL: std::get throws for anything but a string once the integer case is
// past. Callers test for NULL first.
std::string asText(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return std::get<std::string>(v);
}

std::optional<std::int64_t> asInt(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    const std::string& s = std::get<std::string>(v);
    std::int64_t out = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole string has to be a number in range: "12" gives 12, while "12a", " 12", an empty
    // string and an int64 overflow give nothing.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return out;
}

}  // namespace

bool TokenContext::wideCounts() const {
    // The version constants rise with the protocol, so a plain comparison works. The answer sets
    // the width of row counts, line numbers and user types, and whether columns may use PLP.
    return tdsVersion >= tds_version::k72;
}

std::uint8_t doneToken(DoneKind kind) {
    switch (kind) {
        case DoneKind::DoneProc: return token::kDoneProc;
        case DoneKind::DoneInProc: return token::kDoneInProc;
        case DoneKind::Done: break;
    }
    return token::kDone;
}

void writeLoginAck(ByteWriter& w, std::uint32_t tdsVersion) {
    w.u8(token::kLoginAck);
    LengthPrefixed length(w);
    w.u8(kLoginAckInterfaceSql);
    w.u32be(tdsVersion);
    w.bVarChar(kProgramName);
    w.raw(kServerVersion);
}

void writeEnvChange(ByteWriter& w, std::uint8_t type, const std::string& newValue, const std::string& oldValue) {
    w.u8(token::kEnvChange);
    LengthPrefixed length(w);
    w.u8(type);
    w.bVarChar(newValue);
    w.bVarChar(oldValue);
}

// For values that are raw bytes rather than text. Each has a one-byte length counted in bytes, so
// it can hold at most 255, and an empty span leaves just a zero length.
void writeEnvChangeBytes(ByteWriter& w, std::uint8_t type, std::span<const std::uint8_t> newValue,
                         std::span<const std::uint8_t> oldValue) {
    w.u8(token::kEnvChange);
    LengthPrefixed length(w);
    w.u8(type);
    w.u8(static_cast<std::uint8_t>(newValue.size()));
    w.raw(newValue);
    w.u8(static_cast<std::uint8_t>(oldValue.size()));
    w.raw(oldValue);
}

void writeEnvChange(ByteWriter& w, const EnvChangeInfo& change) {
    ByteWriter descriptor;
    // The transaction id is the 8-byte descriptor the client sees. A begin sends it as the new
    // value, while a commit or rollback sends it as the old value with an empty new one, since
    // that transaction is over.
    descriptor.u64(change.transactionId);
    const std::span<const std::uint8_t> none;
    switch (change.kind) {
        case EnvChangeKind::Database: writeEnvChange(w, env_type::kDatabase, change.newValue, change.oldValue); break;
        case EnvChangeKind::Language: writeEnvChange(w, env_type::kLanguage, change.newValue, change.oldValue); break;
        case EnvChangeKind::BeginTransaction:
            writeEnvChangeBytes(w, env_type::kBeginTransaction, descriptor.bytes(), none);
            break;
        case EnvChangeKind::CommitTransaction:
            writeEnvChangeBytes(w, env_type::kCommitTransaction, none, descriptor.bytes());
            break;
        case EnvChangeKind::RollbackTransaction:
            writeEnvChangeBytes(w, env_type::kRollbackTransaction, none, descriptor.bytes());
            break;
    }
}

void writeMessage(ByteWriter& w, const TokenContext& ctx, const ServerMessage& message) {
    // Severity 10 and below is informational; from 11 on, client drivers report the message as an
    // error.
    w.u8(message.severity > 10 ? token::kError : token::kInfo);
    LengthPrefixed length(w);
    w.u32(static_cast<std::uint32_t>(message.number));
    w.u8(message.state);
    w.u8(message.severity);
    w.usVarChar(message.text);
    w.bVarChar(ctx.serverName);
    w.bVarChar(message.procedure);
    if (ctx.wideCounts()) w.u32(static_cast<std::uint32_t>(message.line));
    else w.u16(static_cast<std::uint16_t>(message.line));
}

void writeDone(ByteWriter& w, const TokenContext& ctx, std::uint8_t tokenType, std::uint16_t status,
               std::uint16_t currentCommand, std::uint64_t rowCount) {
    w.u8(tokenType);
    w.u16(status);
    w.u16(currentCommand);
    // Older clients have a 4-byte count, so a larger one is capped instead of wrapping:
    // 5,000,000,000 rows are reported as 4,294,967,295, not as 705,032,704.
    if (ctx.wideCounts()) w.u64(rowCount);
    else
        w.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(rowCount, std::numeric_limits<std::uint32_t>::max())));
}

// This token has a fixed size and no length field. A negative status keeps its bit pattern, so -1
// goes out as four FF bytes.
void writeReturnStatus(ByteWriter& w, std::int32_t status) {
    w.u8(token::kReturnStatus);
    w.u32(static_cast<std::uint32_t>(status));
}

void writeReturnValue(ByteWriter& w, const TokenContext& ctx, const ReturnValue& value) {
    w.u8(token::kReturnValue);
    w.u16(value.ordinal);
    w.bVarChar(value.name);
    w.u8(return_value_status::kOutputParameter);
    if (ctx.wideCounts()) w.u32(0);  // UserType
    else w.u16(0);
    w.u16(column_flag::kNullable);
    const bool isNull = std::holds_alternative<std::monostate>(value.value);
    // Each handled kind writes its type description, then its value, and returns. Only the kinds
    // that break out of the switch reach the NULL int at the end.
    switch (value.type.kind) {
        case RpcTypeKind::Integer:
        case RpcTypeKind::Bit: {
            const bool bit = value.type.kind == RpcTypeKind::Bit;
            const std::uint8_t size = bit ? 1 : static_cast<std::uint8_t>(value.type.size);
            w.u8(bit ? data_type::kBitN : data_type::kIntN);
            w.u8(size);
            const auto* n = std::get_if<std::int64_t>(&value.value);
            // A value that is not an integer, such as a string, is sent as NULL too: its length is
            // 0 and no bytes follow.
            if (isNull || !n) {
                w.u8(0);
                return;
            }
            w.u8(size);
            // The lowest byte goes first and only the declared width is sent: 300 in a 2-byte
            // integer becomes 2C 01.
            for (std::uint8_t i = 0; i < size; ++i)
                w.u8(static_cast<std::uint8_t>(static_cast<std::uint64_t>(*n) >> (8 * i)));
            return;
        }
        case RpcTypeKind::VarChar:
        case RpcTypeKind::NVarChar: {
            const bool unicode = value.type.kind == RpcTypeKind::NVarChar;
            w.u8(unicode ? data_type::kNVarChar : data_type::kBigVarChar);
            w.u16(value.type.max ? kMaxUShortLength
                                 : static_cast<std::uint16_t>(std::min<std::uint32_t>(value.type.size, kMaxVarBytes)));
            w.raw(kDefaultCollation);
            Bytes bytes;
            if (!isNull) {
                // The text is encoded into a buffer of its own because its length in bytes must
                // precede it, and that is known only after conversion.
                ByteWriter text;
                if (unicode) text.utf16(asText(value.value));
                else {
                    const std::string cp1252 = utf8ToVarchar(asText(value.value));
                    text.raw(std::span(reinterpret_cast<const std::uint8_t*>(cp1252.data()), cp1252.size()));
                }
                bytes = text.take();
            }
            if (value.type.max) {
                // NULL is the 8-byte marker alone, with neither chunk nor terminator after it. An
                // empty string has total length 0 and does get the terminator.
                if (isNull) {
                    w.u64(kPlpNull);
                    return;
                }
                w.u64(bytes.size());
                if (!bytes.empty()) {
                    w.u32(static_cast<std::uint32_t>(bytes.size()));
                    w.raw(bytes);
                }
                w.u32(0);  // PLP terminator
                return;
            }
            if (isNull) {
                w.u16(kNullUShortLength);
                return;
            }
            // The limit is even, so the cut cannot split a UTF-16 unit in two.
            if (bytes.size() > kMaxVarBytes) bytes.resize(kMaxVarBytes);
            w.u16(static_cast<std::uint16_t>(bytes.size()));
            w.raw(bytes);
            return;
        }
        case RpcTypeKind::Other: break;
    }
    // The engine returns only the kinds above; anything else goes back as a NULL int.
    w.u8(data_type::kIntN);
    w.u8(kIntSize);
    w.u8(0);
}

void writeColMetadata(ByteWriter& w, const TokenContext& ctx, const std::vector<Column>& columns) {
    w.u8(token::kColMetadata);
    w.u16(static_cast<std::uint16_t>(columns.size()));
    for (const Column& c : columns) {
        if (ctx.wideCounts()) w.u32(0);  // UserType
        else w.u16(0);
        w.u16(c.nullable ? column_flag::kNullable : 0);
        switch (c.type) {
            case ColumnType::Int:
                // The nullable integer type is declared even for a column that is not nullable,
                // because writeRow puts a length byte before every integer.
                w.u8(data_type::kIntN);
                w.u8(kIntSize);
                break;
            case ColumnType::VarChar:
            case ColumnType::NVarChar:
                if (sentAsLob(ctx, c)) {
                    const bool wide = c.type == ColumnType::NVarChar;
                    w.u8(wide ? data_type::kNText : data_type::kText);
                    w.u32(wide ? kNTextMaxBytes : kTextMaxBytes);
                    w.raw(kDefaultCollation);
                    w.u16(0);  // TableName: none for a computed column
                    break;
                }
                w.u8(c.type == ColumnType::VarChar ? data_type::kBigVarChar : data_type::kNVarChar);
                // For PLP this value is a marker rather than a size, and it tells the client to
                // expect chunked values in the rows.
                w.u16(sentAsPlp(ctx, c) ? kMaxUShortLength : declaredBytes(c));
                w.raw(kDefaultCollation);
                break;
        }
        w.bVarChar(c.name);
    }
}

void writeRow(ByteWriter& w, const TokenContext& ctx, const std::vector<Column>& columns,
              const std::vector<Value>& values) {
    w.u8(token::kRow);
    // The columns drive the loop, as the client expects one value for each column declared.
    // Missing values are sent as NULL and surplus ones are ignored.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const Value none;
        const Value& v = i < values.size() ? values[i] : none;
        bool isNull = std::holds_alternative<std::monostate>(v);
        if (c.type == ColumnType::Int) {
            std::optional<std::int64_t> n = isNull ? std::nullopt : asInt(v);
            // Text in an Int column is converted when all of it is a number. What cannot be
            // converted or does not fit 4 bytes, such as 3000000000, becomes NULL.
            if (!n || !fitsInt32(*n)) {
                w.u8(0);  // INTN of length 0 is NULL
                continue;
            }
            w.u8(kIntSize);
            w.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(*n)));
            continue;
        }
        const bool plp = sentAsPlp(ctx, c);
        const bool lob = sentAsLob(ctx, c);
        if (isNull) {
            // Each form has its own NULL mark, and all three differ from an empty value. A wrong
            // width here would shift every later column of the row for the client.
            if (plp) w.u64(kPlpNull);
            else if (lob) w.u8(0);  // no text pointer: NULL
            else w.u16(kNullUShortLength);
            continue;
        }
        if (plp || lob) {
            ByteWriter value;
            if (c.type == ColumnType::VarChar) {
                const std::string bytes = utf8ToVarchar(asText(v));
                value.raw(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            } else {
                for (char16_t u : utf8ToUtf16(asText(v))) value.u16(static_cast<std::uint16_t>(u));
            }
            if (plp) writePlp(w, value.bytes());
            else writeLob(w, value.bytes());
            continue;
        }
        // The value is cut to the size writeColMetadata declared, so no row exceeds what the
        // client was told.
        std::uint16_t limit = declaredBytes(c);
        if (c.type == ColumnType::VarChar) {
            std::string bytes = utf8ToVarchar(asText(v));
            if (bytes.size() > limit) bytes.resize(limit);
            w.u16(static_cast<std::uint16_t>(bytes.size()));
            w.raw(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        } else {
            std::u16string units = utf8ToUtf16(asText(v));
            // The limit is in bytes and the string in 2-byte units. For an NVarChar of 10 the
            // limit is 20, so 12 units (24 bytes) are cut to 10.
            if (units.size() * 2 > limit) units.resize(limit / 2);
            w.u16(static_cast<std::uint16_t>(units.size() * 2));
            for (char16_t u : units) w.u16(static_cast<std::uint16_t>(u));
        }
    }
}

}  // namespace sim::tds
