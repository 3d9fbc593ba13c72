// What the statement text carries reaches the server unchanged.
#include "GatewaySim.h"
#include "gateway/Literals.h"
#include "gateway/Submission.h"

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
