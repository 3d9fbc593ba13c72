// The RPC request parser: what each parameter arrives as, and bodies it must refuse.
#include <gtest/gtest.h>

#include "ByteBuffer.h"
#include "RpcRequestParser.h"
#include "TdsProtocol.h"
#include "TdsTestClient.h"

using sim::RpcTypeKind;
using sim::tds::parseRpcRequests;
using sim::tds::ProtocolError;
using tdstest::Bytes;
using tdstest::RpcPayload;

namespace {

constexpr std::uint32_t k74 = sim::tds::tds_version::k74;
constexpr std::uint32_t k71 = sim::tds::tds_version::k71;

// A value that is null or not a string comes back as "?", so a wrong kind shows up as a failed
// comparison instead of a bad_variant_access exception.
std::string text(const sim::Value& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "?";
}

}  // namespace

TEST(RpcRequestParser, ReadsEachParameterKindWithItsValue) {
    const std::u16string accented = u"a\u00e7\u00e3o 'x' \u20ac \u4e2d";
    RpcPayload p;
    p.procId(10)
        .nvarcharParam("", u"select @P1")
        .nvarcharParam("", u"@P1 int")
        .intParam("@P1", 42)
        .intParam("@big", -5000000000LL, 8)
        .intParam("@none", std::nullopt)
        .nvarcharParam("@n", accented)
        .nvarcharParam("@long", accented, true)
        .nvarcharParam("@nullmax", std::nullopt, true)
        .varcharParam("@v", std::string("a\xe7\xe3o \x80"))
        .varcharParam("@vmax", std::string("\xe9"), true)
        .intParam("@handle", std::nullopt, 4, 0x01);
    const auto rpcs = parseRpcRequests(p.bytes(), k74);
    ASSERT_EQ(rpcs.size(), 1u);
    const auto& r = rpcs[0];
    // The request carries just the number 10; the parser has to supply the name sp_executesql
    // itself.
    EXPECT_EQ(r.procId, 10);
    EXPECT_EQ(r.procName, "sp_executesql");
    // An ASSERT, because the lines below index up to ps[10].
    ASSERT_EQ(r.parameters.size(), 11u);
    const auto& ps = r.parameters;
    EXPECT_EQ(text(ps[0].value), "select @P1");
    EXPECT_EQ(ps[2].name, "@P1");
    EXPECT_EQ(ps[2].type.kind, RpcTypeKind::Integer);
    EXPECT_EQ(std::get<std::int64_t>(ps[2].value), 42);
    // -5000000000 does not fit in 32 bits, so it was sent with size 8, and that size must come
    // back as the type name bigint.
    EXPECT_EQ(std::get<std::int64_t>(ps[3].value), -5000000000LL);
    EXPECT_EQ(ps[3].type.name, "bigint");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ps[4].value));
    const std::string utf8 = "a\xc3\xa7\xc3\xa3o 'x' \xe2\x82\xac \xe4\xb8\xad";
    EXPECT_EQ(text(ps[5].value), utf8);
    EXPECT_EQ(ps[5].type.kind, RpcTypeKind::NVarChar);
    EXPECT_FALSE(ps[5].type.max);
    EXPECT_EQ(text(ps[6].value), utf8);  // joined from its chunks
    EXPECT_TRUE(ps[6].type.max);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ps[7].value));
    EXPECT_EQ(text(ps[8].value), "a\xc3\xa7\xc3\xa3o \xe2\x82\xac");  // varchar bytes are Windows-1252
    EXPECT_EQ(ps[8].type.kind, RpcTypeKind::VarChar);
    EXPECT_EQ(text(ps[9].value), "\xc3\xa9");
    // The status byte 0x01 marks an output parameter. This one is also null, so the flag must
    // survive without a value.
    EXPECT_TRUE(ps[10].output);
    EXPECT_FALSE(ps[5].output);
}

TEST(RpcRequestParser, BatchedRpcsAreSeparatedAsTheTdsVersionSays) {
    struct Case {
        std::uint32_t version;
        bool allHeaders;
        std::uint8_t separator;
        bool trailing;
    };
    // With 7.4 the separator is 0xFF; with 7.1 it is 0x80 and the body starts without ALL_HEADERS.
    // The middle case also puts a separator after the last call, which must not produce a third,
    // empty request: the size below stays 2.
    for (const Case& c : {Case{k74, true, 0xFF, false}, Case{k74, true, 0xFF, true}, Case{k71, false, 0x80, false}}) {
        RpcPayload p(c.allHeaders);
        p.procName("cliente_NewDoc").intParam("", 1).raw({c.separator}).procId(15).intParam("", 7);
        if (c.trailing) p.raw({c.separator});
        const auto rpcs = parseRpcRequests(p.bytes(), c.version);
        ASSERT_EQ(rpcs.size(), 2u) << c.version;
        EXPECT_EQ(rpcs[0].procName, "cliente_NewDoc");
        // A call by name leaves the id at 0, whereas the call by id 15 below gets its name filled
        // in.
        EXPECT_EQ(rpcs[0].procId, 0);
        EXPECT_EQ(rpcs[1].procName, "sp_unprepare");
        ASSERT_EQ(rpcs[1].parameters.size(), 1u);
        EXPECT_EQ(std::get<std::int64_t>(rpcs[1].parameters[0].value), 7);
    }
}

TEST(RpcRequestParser, RefusesMalformedBodiesWithoutReadingPastThem) {
    // Puts rest behind a valid call of procedure 10, so the parser gets as far as the parameter
    // bytes.
    auto body = [](const Bytes& rest) { return RpcPayload().procId(10).raw(rest).bytes(); };
    // An unnamed nvarchar parameter up to its value: name length 0, status 0, type 0xE7, a
    // declared maximum of 0x1F40 = 8000 bytes and five bytes of collation. A case adds the
    // two-byte value length and then the data.
    const Bytes nvarcharHead = {0, 0, 0xE7, 0x40, 0x1F, 0x09, 0x04, 0xD0, 0x00, 0x00};
    auto plus = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Lengths are little-endian. After nvarcharHead, 0x42 0x1F claims 8002 bytes where 8000 were
    // declared, 0x10 0x00 claims 16 but 2 follow, and 3 bytes cannot be whole UTF-16 units. The
    // last two cases append to a complete, valid call, so a good beginning must not save the
    // message.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"no body at all", {}},
        {"procedure name longer than the message", RpcPayload().raw({0x20, 0x00, 'x', 0}).bytes()},
        {"empty procedure name", RpcPayload().raw({0x00, 0x00, 0x00, 0x00}).bytes()},
        {"parameter name past the end", body({0x00, 0x00, 0x09, 'a'})},
        {"INTN of size 3", body({0x00, 0x00, 0x00, 0x26, 0x03, 0x03, 1, 2, 3})},
        {"INTN value of another size", body({0x00, 0x00, 0x00, 0x26, 0x04, 0x02, 1, 2})},
        {"value longer than declared", body(plus(nvarcharHead, {0x42, 0x1F}))},
        {"value cut short", body(plus(nvarcharHead, {0x10, 0x00, 'a', 0}))},
        {"odd bytes of UTF-16", body(plus(nvarcharHead, {0x03, 0x00, 'a', 0, 'b'}))},
        {"PLP total past the message",
         body({0x00, 0x00, 0x00, 0xE7, 0xFF, 0xFF, 9, 4, 0xD0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0})},
        {"PLP chunk past the message",
         body({0x00, 0x00, 0x00, 0xE7, 0xFF, 0xFF, 9,    4,    0xD0, 0,    0,   0xFE, 0xFF,
               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 0})},
        {"PLP chunks that do not add up", body({0x00, 0x00, 0x00, 0xE7, 0xFF, 0xFF, 9, 4, 0xD0, 0, 0, 4, 0, 0, 0,
                                                0,    0,    0,    0,    2,    0,    0, 0, 'a',  0, 0, 0, 0, 0})},
        {"PLP without its terminator",
         body({0x00, 0x00, 0x00, 0xE7, 0xFF, 0xFF, 9, 4, 0xD0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0})},
        {"NTEXT length past the message",
         body({0x00, 0x00, 0x00, 0x63, 0, 0, 0, 0, 9, 4, 0xD0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F})},
        {"a type that does not exist", body({0x00, 0x00, 0x00, 0x99, 0x01})},
        {"an encrypted parameter", body({0x00, 0x08, 0x26, 0x04, 0x00})},
        {"a separator of the older versions", plus(RpcPayload().procId(15).intParam("", 1).bytes(), {0x80})},
        {"NoExecFlag", plus(RpcPayload().procId(15).intParam("", 1).bytes(), {0xFE, 0xFF, 0xFF, 15, 0, 0, 0})},
    };
    for (const auto& [what, bytes] : cases) EXPECT_THROW(parseRpcRequests(bytes, k74), ProtocolError) << what;
}

TEST(RpcRequestParser, KeepsNoMoreThanSqlServersParameterLimit) {
    // The limit itself, one above it and far above it: the flag has to flip exactly between the
    // first two.
    for (std::size_t count : {sim::kMaxRpcParameters, sim::kMaxRpcParameters + 1, std::size_t{60000}}) {
        RpcPayload p;
        p.procName("cliente_NewDoc");
        for (std::size_t i = 0; i < count; ++i) p.raw({0x00, 0x00, 0x30, 0x07});  // tinyint 7
        const auto rpcs = parseRpcRequests(p.bytes(), k74);
        ASSERT_EQ(rpcs.size(), 1u);
        // Going over the limit is not a ProtocolError: the call still comes back, with the surplus
        // parameters dropped and tooManyParameters set so that a caller can tell.
        EXPECT_EQ(rpcs[0].parameters.size(), std::min(count, sim::kMaxRpcParameters));
        EXPECT_EQ(rpcs[0].tooManyParameters, count > sim::kMaxRpcParameters);
    }
}
