// What the statement text carries reaches the server unchanged.
#include "GatewaySim.h"
#include "gateway/Literals.h"
#include "gateway/Submission.h"

#include <string>
#include <vector>

namespace e2e {
namespace {

using Text = GatewaySim;

// Sends awkward text through the statement builder and the transaction helper to the simulated
// server and compares what the server read with a table, then checks a column value on its way
// back. In both directions the program's side holds Windows-1252 and the server's side UTF-8, so
// the two differ in bytes wherever a character is not ASCII. Users a test needs are added to the
// server before the query that reads them.
TEST_F(Text, LiteralsArriveAsWritten) {
    const struct {
        const char* what;
        std::string message;   // Windows-1252
        std::string received;  // UTF-8, as the server must read it
    } cases[] = {
        {"named markers", "Hora :hora e &nome :1 &&x", "Hora :hora e &nome :1 &&x"},
        {"question marks", "Confirma? ?? (?)", "Confirma? ?? (?)"},
        {"escape clause", "{fn NOW()} {d '2010-01-01'} {call x}", "{fn NOW()} {d '2010-01-01'} {call x}"},
        {"comment marks", "-- not a comment /* nor this */", "-- not a comment /* nor this */"},
        {"quotes", "it's \"quoted\"", "it's \"quoted\""},
        {"accented", "Ol\xE1, a\xE7\xE3o \xE9 j\xE1 \xC0 \xFC \x80 5\xBA",  // Olá, ação é já À ü € 5º
         "Ol\xC3\xA1, a\xC3\xA7\xC3\xA3o \xC3\xA9 j\xC3\xA1 \xC3\x80 \xC3\xBC \xE2\x82\xAC 5\xC2\xBA"},
        {"curly quotes, dash, ellipsis",
         "\x93"
         "aspas"
         "\x94 \x96 \x85",
         "\xE2\x80\x9C"
         "aspas"
         "\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6"},
    };
    connect();
    std::string statements;
    // All the cases share one string and one transaction, so a quote or marker that escaped its
    // literal would upset the statements after it as well.
    for (const auto& c : cases)
        statements += gateway::NewDocStatement(1, 2, gateway::SqlStr("2030/01/02 09:30"), c.message, "5511", "L:a &b");
    ASSERT_TRUE(gateway::submitInOneTransaction(*store, statements).stored());

    const auto calls = server().store().calls();
    // A wrong count has to stop the test here, because the loop pairs call i with case i.
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(calls[i].message, cases[i].received);
        EXPECT_EQ(calls[i].arg11, "API LAYOUT 2 : L:a &b");
        EXPECT_EQ(calls[i].sendAt, "2030/01/02 09:30");
    }
}

// UTF-8 of one Windows-1252 byte, as Windows reads the code page: 0x80..0x9F from its
// table (the five bytes it leaves undefined give the C1 control of the same value), the
// rest Latin-1.
std::string utf8OfByte(unsigned char b) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    const char16_t unit = b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : b;
    std::string out;
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// Every byte of the code page but NUL (the driver ends a text there) stores as its
// character, in one message and in the phone too.
TEST_F(Text, EveryByteOfTheCodePageArrivesAsItsCharacter) {
    std::string all, expected;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
        expected += utf8OfByte(static_cast<unsigned char>(b));
    }
    connect();
    std::string statements = gateway::NewDocStatement(1, 2, gateway::kSendNow, all, "5511", "L");
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        statements += gateway::NewDocStatement(1, 2, gateway::kSendNow, "byte", one, one);
    }
    ASSERT_TRUE(gateway::submitInOneTransaction(*store, statements).stored());

    const auto calls = server().store().calls();
    ASSERT_EQ(calls.size(), 256u);
    EXPECT_EQ(calls[0].message, expected);
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string utf8 = utf8OfByte(static_cast<unsigned char>(b));
        EXPECT_EQ(calls[static_cast<std::size_t>(b)].phone, utf8);
        EXPECT_EQ(calls[static_cast<std::size_t>(b)].arg11, "API LAYOUT 2 : " + utf8);
    }
}

// A submission far larger than one packet, of accented text whose characters fall across
// packet boundaries (a packet's body is an odd number of bytes at the largest size), comes
// out whole and in order.
TEST_F(Text, ASubmissionOfManyPacketsArrivesWhole) {
    constexpr int kStatements = 400;
    connect();
    std::string statements;
    std::vector<std::string> sent;
    for (int n = 0; n < kStatements; ++n) {
        std::string message = "Ol\xE1 " + std::to_string(n) + ": ";
        while (message.size() < 150 + static_cast<std::size_t>(n % 7)) message += "a\xE7\xE3o \x80 ";
        sent.push_back(message);
        statements += gateway::NewDocStatement(1, 2, gateway::kSendNow, message, std::to_string(5511000 + n), "L");
    }
    ASSERT_GT(statements.size() * 2, 4u * 32767);  // at least five packets of the largest size
    ASSERT_TRUE(gateway::submitInOneTransaction(*store, statements).stored());

    const auto calls = server().store().calls();
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(kStatements));
    for (int n = 0; n < kStatements; ++n) {
        SCOPED_TRACE(n);
        std::string expected;
        for (const char c : sent[static_cast<std::size_t>(n)]) expected += utf8OfByte(static_cast<unsigned char>(c));
        EXPECT_EQ(calls[static_cast<std::size_t>(n)].message, expected);
        EXPECT_EQ(calls[static_cast<std::size_t>(n)].phone, std::to_string(5511000 + n));
    }
}

TEST_F(Text, AccentedTextComesBackFromTheServer) {
    sim::ApiUser u;
    u.celular = "11955550001";
    u.senhaApi = "pw";
    u.codigo = 51;
    u.codigoCliente = 5;
    u.nome = "Jos\xC3\xA9 Concei\xC3\xA7\xC3\xA3o";  // José Conceição
    server().store().addApiUser(u);
    connect();
    const auto row = store->open("select nome from vexa_usuario where celular = '11955550001'");
    // The stored pair C3 A9 has to come back as the single byte E9.
    EXPECT_EQ(row.text("nome"), "Jos\xE9 Concei\xE7\xE3o");
}

}  // namespace
}  // namespace e2e
