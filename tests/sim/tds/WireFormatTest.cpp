// Framing, LOGIN7/PRELOGIN parsing and the token writers, without a socket.
#include <gtest/gtest.h>

#include "ByteBuffer.h"
#include "Login7.h"
#include "Packet.h"
#include "PreLogin.h"
#include "ReplyStream.h"
#include "TdsReplySink.h"
#include "TdsTestClient.h"
#include "Text.h"
#include "TokenWriter.h"

using namespace sim::tds;

namespace {

// The length counts the 8 header bytes too, so a 3-byte body gives 11. The packet number stays 1
// even for later packets of a message, so the joining cases pass only while the assembler accepts
// repeated numbers.
PacketHeader header(std::uint8_t type, std::uint8_t status, std::size_t bodySize) {
    return PacketHeader{type, status, static_cast<std::uint16_t>(bodySize + 8), 0, 1, 0};
}

struct Incoming {
    std::uint8_t type;
    std::uint8_t status;
    std::string body;
};

}  // namespace

TEST(MessageAssembler, JoinsPacketsUntilEndOfMessage) {
    struct Case {
        const char* name;
        std::vector<Incoming> packets;
        std::vector<std::string> messages;  // payloads that come out, in order; "!" for attention
        bool protocolError;
    };
    // Status bit 0x01 ends a message and 0x02 withdraws it, so 0x03 discards "ab" and "c" together
    // and the next message starts empty. Attention, type 0x06, comes out as a message of its own,
    // and the unfinished "ab" before it never does. A packet of another type before the end bit is
    // an error.
    const std::vector<Case> cases = {
        {"one packet", {{0x01, 0x01, "abc"}}, {"abc"}, false},
        {"three packets", {{0x01, 0x00, "ab"}, {0x01, 0x00, "cd"}, {0x01, 0x01, "e"}}, {"abcde"}, false},
        {"two messages", {{0x01, 0x01, "a"}, {0x03, 0x01, "b"}}, {"a", "b"}, false},
        {"attention drops a partial message",
         {{0x01, 0x00, "ab"}, {0x06, 0x01, ""}, {0x01, 0x01, "z"}},
         {"!", "z"},
         false},
        {"ignore bit withdraws the message", {{0x01, 0x00, "ab"}, {0x01, 0x03, "c"}, {0x01, 0x01, "d"}}, {"d"}, false},
        {"type change mid-message", {{0x01, 0x00, "ab"}, {0x03, 0x01, "c"}}, {}, true},
        {"empty body", {{0x01, 0x01, ""}}, {""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageAssembler assembler;
        std::vector<std::string> out;
        bool threw = false;
        try {
            for (const Incoming& p : c.packets) {
                std::vector<std::uint8_t> body(p.body.begin(), p.body.end());
                // add() yields nothing until a packet completes a message. An empty body must
                // still yield one, so a list holding "" differs from an empty list.
                if (auto m = assembler.add(header(p.type, p.status, body.size()), body))
                    out.push_back(m->type == 0x06 ? "!" : std::string(m->payload.begin(), m->payload.end()));
            }
        } catch (const ProtocolError&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.protocolError);
        if (!c.protocolError) {
            EXPECT_EQ(out, c.messages);
        }
    }
}

TEST(MessageAssembler, RefusesAMessageOverItsLimit) {
    // The limit applies to the joined body: 6 bytes fit under 10, but the second packet would make
    // 12 and is refused, though neither is too long alone.
    MessageAssembler assembler(10);
    std::vector<std::uint8_t> body(6, 'x');
    EXPECT_FALSE(assembler.add(header(0x01, 0x00, 6), body));
    EXPECT_THROW(assembler.add(header(0x01, 0x01, 6), body), ProtocolError);
}

TEST(PacketHeader, RejectsLengthShorterThanHeader) {
    for (std::uint16_t length : {0, 1, 7}) {
        std::array<std::uint8_t, 8> h = {
            0x01, 0x01, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0, 1, 0};
        EXPECT_THROW(parsePacketHeader(h), ProtocolError) << length;
    }
    // Both numbers are big-endian: 0x012C is 300 and 0x0033 is 51.
    std::array<std::uint8_t, 8> ok = {0x12, 0x01, 0x01, 0x2C, 0x00, 0x33, 0x01, 0x00};
    PacketHeader h = parsePacketHeader(ok);
    EXPECT_EQ(h.length, 300);
    EXPECT_EQ(h.spid, 51);
}

TEST(PacketSplitter, SplitsAtPacketSize) {
    struct Case {
        std::uint32_t packetSize;
        std::size_t dataSize;
        std::size_t packets;
    };
    // A 512-byte packet has room for 504 bytes after its header, so 504 bytes fill one packet and
    // 505 need two. At 4096 the room is 4088, so 10000 bytes take three. No data still makes one
    // packet, since something has to carry the end-of-message bit.
    const std::vector<Case> cases = {
        {512, 0, 1},           {512, 1, 1},      {512, 504, 1}, {512, 505, 2},
        {512, 504 * 3 + 5, 4}, {4096, 10000, 3}, {100, 600, 2},  // below the protocol's minimum: 512 is used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.packetSize << "/" << c.dataSize);
        PacketSplitter splitter(0x04, 52, c.packetSize);
        std::vector<std::uint8_t> data(c.dataSize);
        // Multiplying by 7 runs through all 256 byte values before repeating, and 504 is no
        // multiple of 256, so swapped packets change the joined data.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
        auto packets = splitter.frame(data, true);
        ASSERT_EQ(packets.size(), c.packets);
        std::vector<std::uint8_t> joined;
        std::uint32_t limit = std::max<std::uint32_t>(c.packetSize, 512);
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const auto& p = packets[i];
            std::size_t length = static_cast<std::size_t>(p[2] << 8 | p[3]);
            EXPECT_EQ(length, p.size());
            EXPECT_LE(length, limit);
            if (i + 1 < packets.size()) {
                EXPECT_EQ(length, limit);
            }
            EXPECT_EQ(p[0], 0x04);
            // Just the final packet carries the end-of-message bit. Numbering starts at 1, and
            // with four packets at most the one-byte number doesn't wrap here.
            EXPECT_EQ(p[1], i + 1 == packets.size() ? 0x01 : 0x00);
            EXPECT_EQ(p[4] << 8 | p[5], 52);
            EXPECT_EQ(p[6], i + 1);
            joined.insert(joined.end(), p.begin() + 8, p.end());
        }
        EXPECT_EQ(joined, data);
    }
}

TEST(Login7, ReadsFieldsAndDecodesPassword) {
    // Each value set here differs from its LoginFields default, so a field that was ignored on the
    // way would fail the test.
    tdstest::LoginFields f;
    f.user = "remessa";
    f.password = "p@ss:W0rd'x";
    f.database = "msgstore";
    f.app = "isql";
    f.packetSize = 8192;
    f.tdsVersion = 0x71000001;
    Login7Request login = parseLogin7(tdstest::login7Payload(f));
    EXPECT_EQ(login.userName, "remessa");
    EXPECT_EQ(login.password, "p@ss:W0rd'x");
    EXPECT_EQ(login.database, "msgstore");
    EXPECT_EQ(login.appName, "isql");
    EXPECT_EQ(login.hostName, "testhost");
    EXPECT_EQ(login.packetSize, 8192u);
    EXPECT_EQ(login.tdsVersion, 0x71000001u);
    EXPECT_FALSE(login.integratedSecurity);
}

TEST(Login7, RejectsRecordsThatPointOutsideThemselves) {
    const auto good = tdstest::login7Payload({});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut inside the fixed part", {good.begin(), good.begin() + 20}});
    cases.push_back({"cut inside the offset table", {good.begin(), good.begin() + 60}});
    cases.push_back({"cut inside the strings", {good.begin(), good.end() - 3}});
    auto badOffset = good;
    // The offset is little-endian, so these bytes make 0xFFF0, or 65520. The entry sits at 40
    // because the 36-byte fixed part and the host name's four-byte entry come first.
    badOffset[40] = 0xF0;  // user name offset far past the end
    badOffset[41] = 0xFF;
    cases.push_back({"string offset outside", badOffset});
    auto shortLength = good;
    // The record's own length field now says 50 while the buffer stays whole, so the parser has to
    // check the declared length as well as the data's size.
    shortLength[0] = 50;
    shortLength[1] = shortLength[2] = shortLength[3] = 0;
    cases.push_back({"length field below the offset table", shortLength});
    for (const Case& c : cases) EXPECT_THROW(parseLogin7(c.payload), ProtocolError) << c.name;
}

TEST(PreLogin, ReadsEncryptionAndRefusesBadOffsets) {
    struct Case {
        std::uint8_t encryption;
        bool refused;
    };
    // Clients sending 0x01 or 0x03 ask for encryption; 0x00 and 0x02 can go on without it.
    // parsePreLogin() accepts all four, and refusing is a separate decision made by
    // clientRequiresEncryption().
    for (Case c : {Case{0x00, false}, Case{0x01, true}, Case{0x02, false}, Case{0x03, true}}) {
        PreLoginRequest r = parsePreLogin(tdstest::preLoginPayload(c.encryption));
        EXPECT_EQ(r.encryption, c.encryption);
        EXPECT_EQ(clientRequiresEncryption(r), c.refused) << int(c.encryption);
    }
    // An option entry takes five bytes: the token, then offset and length, two bytes each with the
    // high byte first. In a six-byte record offset 0x40 points outside, and a length of zero
    // leaves no encryption byte to read.
    const std::vector<std::vector<std::uint8_t>> malformed = {
        {},                                    // no terminator
        {0x01, 0x00, 0x06},                    // option cut short
        {0x01, 0x00, 0x40, 0x00, 0x01, 0xFF},  // value beyond the end
        {0x01, 0x00, 0x06, 0x00, 0x00, 0xFF},  // encryption without a value
    };
    for (const auto& m : malformed) EXPECT_THROW(parsePreLogin(m), ProtocolError);
}

TEST(PreLogin, AnswersEncryptionNotSupported) {
    Bytes r = preLoginResponse();
    // Walk the option table the way a client does and find ENCRYPTION.
    std::size_t i = 0;
    std::optional<std::uint8_t> encryption;
    // at() throws past the end, so a response without its 0xFF terminator fails the test instead
    // of being read beyond the buffer.
    while (r.at(i) != 0xFF) {
        std::size_t offset = static_cast<std::size_t>(r.at(i + 1) << 8 | r.at(i + 2));
        if (r[i] == 0x01) encryption = r.at(offset);
        i += 5;
    }
    EXPECT_EQ(encryption, 0x02);
}

namespace {

// Runs a sink over a script and returns the tokens the reply carried.
std::vector<tdstest::Token> replyOf(std::uint32_t version, const std::function<void(sim::ReplySink&)>& script,
                                    std::uint32_t packetSize = 4096, std::size_t* packetCount = nullptr) {
    Bytes stream;
    std::size_t packets = 0;
    // The callback receives whole packets. Dropping their 8-byte headers leaves one continuous
    // stream, so a token may cross a packet border.
    ReplyStream out(
        [&](std::span<const std::uint8_t> p) {
            stream.insert(stream.end(), p.begin() + 8, p.end());
            ++packets;
        },
        51, packetSize);
    TdsReplySink sink(out, TokenContext{version, "SRV"});
    script(sink);
    // finish() has to run before parsing: whether a DONE needs the MORE bit depends on what
    // follows, and this call tells the sink that nothing does. A script that wrote no DONE gets
    // its final one here.
    sink.finish();
    if (packetCount) *packetCount = packets;
    return tdstest::parseTokens(stream, version);
}

std::vector<std::uint16_t> doneStatuses(const std::vector<tdstest::Token>& tokens) {
    std::vector<std::uint16_t> out;
    // Types 0xFD, 0xFE and 0xFF are DONE, DONEPROC and DONEINPROC, so one comparison takes in all
    // three.
    for (const auto& t : tokens)
        if (t.type >= 0xFD) out.push_back(t.status);
    return out;
}

}  // namespace

TEST(TdsReplySink, SetsDoneMoreOnEveryDoneButTheLast) {
    using sim::DoneInfo;
    using sim::DoneKind;
    struct Case {
        const char* name;
        std::function<void(sim::ReplySink&)> script;
        std::vector<std::uint16_t> statuses;
    };
    // Bit 0x0001 means more follows, 0x0010 that the row count is valid. In the procedure reply
    // the first DONEINPROC goes out as 0x0010 | 0x0001 = 0x0011 and the DONEPROC after it as
    // 0x0001, because a second round follows. A message after a DONE turns that DONE into 0x0001
    // and calls for a closing one with 0x0000.
    const std::vector<Case> cases = {
        {"no DONE at all gets a final one", [](sim::ReplySink&) {}, {0x0000}},
        {"one DONE",
         [](sim::ReplySink& s) {
             s.done({DoneKind::Done, 0x0010, 0xC1, 3});
         },
         {0x0010}},
        {"procedure reply",
         [](sim::ReplySink& s) {
             s.done({DoneKind::DoneInProc, 0x0010, 0xC3, 1});
             s.returnStatus(0);
             s.done({DoneKind::DoneProc, 0, 0xE0, 0});
             s.done({DoneKind::DoneInProc, 0x0010, 0xC3, 1});
             s.returnStatus(0);
             s.done({DoneKind::DoneProc, 0, 0xE0, 0});
         },
         {0x0011, 0x0001, 0x0011, 0x0000}},
        {"engine's own MORE bit on the last is cleared",
         [](sim::ReplySink& s) {
             s.done({DoneKind::Done, 0x0001, 0, 0});
         },
         {0x0000}},
        {"error after the last DONE gets a closing DONE",
         [](sim::ReplySink& s) {
             s.done({DoneKind::Done, 0, 0, 0});
             s.message({102, 1, 15, "Incorrect syntax near 'x'.", "", 1});
         },
         {0x0001, 0x0000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t version : {0x71000001u, 0x74000004u})
            EXPECT_EQ(doneStatuses(replyOf(version, c.script)), c.statuses);
    }
}

TEST(TdsReplySink, WritesRowsWithNullsAndCodePages) {
    auto tokens = replyOf(0x74000004, [](sim::ReplySink& s) {
        s.columns({{"n", sim::ColumnType::Int, 0, true},
                   {"t", sim::ColumnType::NVarChar, 10, true},
                   {"v", sim::ColumnType::VarChar, 10, true}});
        s.row({std::int64_t{-7}, std::string("Oi"), std::string("a\xc3\xa7\xe2\x82\xac\xe4\xb8\xad")});  // aç€中
        s.row({sim::Value{}, sim::Value{}, sim::Value{}});
        // Values need not match the column type: the text "12" goes out as an int and the integer
        // 5 as text. The varchar value has 13 characters and loses its last three.
        s.row({std::string("12"), std::int64_t{5}, std::string("0123456789ABC")});  // coerced, cut to 10
        s.done({sim::DoneKind::Done, 0x0010, 0xC1, 3});
    });
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (const auto& t : tokens)
        if (t.type == 0xD1) rows.push_back(t.row);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::optional<std::string>>{"-7", "Oi", std::string("a\xe7\x80?")}));
    EXPECT_EQ(rows[1], (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(rows[2], (std::vector<std::optional<std::string>>{"12", "5", "0123456789"}));
    ASSERT_EQ(tokens.back().type, 0xFD);
    EXPECT_EQ(tokens.back().rowCount, 3u);
}

TEST(TdsReplySink, StreamsLongRepliesInFullPackets) {
    std::size_t packets = 0;
    auto tokens = replyOf(
        0x74000004,
        [](sim::ReplySink& s) {
            s.columns({{"t", sim::ColumnType::NVarChar, 100, true}});
            for (int i = 0; i < 200; ++i) s.row({std::string(50, 'x')});
            s.done({sim::DoneKind::Done, 0x0010, 0xC1, 200});
        },
        512, &packets);
    EXPECT_EQ(tokens.size(), 202u);
    // Each row holds 50 characters of two bytes, so the text alone is 20000 bytes. Divided by 504
    // that gives 39 as a lower bound, and token overhead only adds to it.
    EXPECT_GT(packets, 200u * 100 / 504);
}

TEST(TokenWriter, FieldWidthsFollowTheTdsVersion) {
    struct Case {
        std::uint32_t version;
        std::size_t doneSize, errorTail;
    };
    // From 7.2 on the DONE row count takes 8 bytes instead of 4. With one byte of token, two of
    // status and two of command that makes 13 instead of 9. A message's line number grows from 2
    // bytes to 4.
    for (Case c : {Case{0x71000001, 9, 2}, Case{0x72090002, 13, 4}, Case{0x74000004, 13, 4}}) {
        TokenContext ctx{c.version, ""};
        ByteWriter done;
        writeDone(done, ctx, 0xFD, 0x10, 0xC1, 0x1'0000'0001ull);
        EXPECT_EQ(done.size(), c.doneSize) << std::hex << c.version;
        ByteWriter msg;
        writeMessage(msg, ctx, sim::ServerMessage{1, 1, 16, "", "", 1});
        // token, length, number, state, class, empty text, empty server, empty procedure, line
        EXPECT_EQ(msg.size(), 1 + 2 + 4 + 1 + 1 + 2 + 1 + 1 + c.errorTail);
    }
}

TEST(Text, ConvertsBetweenUtf8Utf16AndWindows1252) {
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    // Replacement counts characters, not bytes: the three-byte Chinese character and the four-byte
    // emoji each give one '?', and so does the stray 0xFF, which is not valid UTF-8.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"S\xc3\xa3o Jos\xc3\xa9", "S\xe3o Jos\xe9"},
        {"\xe2\x82\xac \xc5\x93 \xe2\x80\x9c", "\x80 \x9c \x93"},
        {"\xe4\xb8\xad \xf0\x9f\x98\x80", "? ?"},
        {"bad \xff tail", "bad ? tail"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8ToVarchar(c.utf8), c.cp1252) << c.utf8;
    for (const std::string s : {"", "abc", "S\xc3\xa3o", "\xf0\x9f\x98\x80 emoji"})
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(s)), s);
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
}

TEST(Text, CodePointsWindows1252LeavesUndefinedBecomeQuestionMarksInVarchar) {
    // U+0081, U+008D, U+008F, U+0090, U+009D; the other C1 controls are outside the code page too
    EXPECT_EQ(utf8ToVarchar("\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"), "?????");
    // U+0080 and U+009F are controls, not the characters stored as bytes 0x80 and 0x9F. Copying
    // small code points straight into bytes would turn them into the two characters of the next
    // check.
    EXPECT_EQ(utf8ToVarchar("\xc2\x80\xc2\x9f"), "??");
    EXPECT_EQ(utf8ToVarchar("\xe2\x82\xac\xc5\xb8"), "\x80\x9f");  // euro sign, Y diaeresis
}
