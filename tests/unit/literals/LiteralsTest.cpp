/*
 * Checks the functions that turn values into SQL text: bare integers, quoted strings and the
 * complete cliente_NewDoc call that combines them. Each test compares the result byte for byte
 * with a literal, so a change in spacing, quoting or argument order fails.
 */
#include "gateway/Literals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(SqlInt, WritesBareDecimals) {
    // The smallest 64-bit value has no positive counterpart, so code that negates before
    // formatting would overflow on it.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {-5, "-5"},
        {1000000, "1000000"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(gateway::SqlInt(value), text) << value;
}

TEST(SqlStr, QuotesAndDoublesEmbeddedQuotesOnly) {
    // Only the single quote is doubled, so one quote becomes four: two for itself and two around
    // it. Backslashes, wildcards and control bytes pass unchanged. The last case gives its lengths
    // explicitly, because a plain literal would end at the NUL byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", "''"},
        {"'", "''''"},
        {"''", "''''''"},
        {"Oi", "'Oi'"},
        {"a;b", "'a;b'"},
        {"O'Neil", "'O''Neil'"},
        {"x'); drop table vexa_usuario;--", "'x''); drop table vexa_usuario;--'"},
        {"back\\slash \"dq\" %_[", "'back\\slash \"dq\" %_['"},
        {"\xE9\x92\r\n\t", "'\xE9\x92\r\n\t'"},
        {std::string("a\0b", 3), std::string("'a\0b'", 5)},
    };
    for (const auto& [text, literal] : cases) EXPECT_EQ(gateway::SqlStr(text), literal) << text;
}

// sendAt goes into the statement as it stands, so it must already be SQL: a bare 0 or the result
// of SqlStr. The other texts are raw and are quoted by NewDocStatement.
struct StatementCase {
    const char* name;
    std::int64_t codigoCliente;
    std::int64_t codigo;
    std::string sendAt;
    const char* mensagem;
    const char* telefone;
    const char* label;
    const char* expected;
};

TEST(NewDocStatement, WritesTheTwelveArgumentsByteForByte) {
    // The label is joined to its fixed prefix before quoting, so both share one literal and the
    // label's own quotes are doubled.
    const StatementCase cases[] = {
        {"instant send", 12, 7, "0", "Oi", "123", "L",
         "exec cliente_NewDoc 12,7,0,'N','N','Oi','123','API LAYOUT ARQUIVO 2',8,'',"
         "'API LAYOUT 2 : L','N';\r"},
        {"scheduled send", 3, 4, gateway::SqlStr("2026/01/31 08:05"), "Promo", "5511999990000", "Campanha",
         "exec cliente_NewDoc 3,4,'2026/01/31 08:05','N','N','Promo','5511999990000',"
         "'API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : Campanha','N';\r"},
        {"label blanks reach argument 11", 1, 2, "0", "m", "t", "  Promo\t ",
         "exec cliente_NewDoc 1,2,0,'N','N','m','t','API LAYOUT ARQUIVO 2',8,'',"
         "'API LAYOUT 2 :   Promo\t ','N';\r"},
        {"quotes in every text", -1, 0, "0", "It's", "1'2", "L'x",
         "exec cliente_NewDoc -1,0,0,'N','N','It''s','1''2','API LAYOUT ARQUIVO 2',8,'',"
         "'API LAYOUT 2 : L''x','N';\r"},
        {"empty texts", 0, 0, "0", "", "", "",
         "exec cliente_NewDoc 0,0,0,'N','N','','','API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : ','N';\r"},
        {"widest codes, quotes at both ends and in a row", std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::max(), "0", "''a'''", "'", "''",
         "exec cliente_NewDoc -9223372036854775808,9223372036854775807,0,'N','N','''''a''''''','''',"
         "'API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : ''''','N';\r"},
    };
    for (const StatementCase& c : cases) {
        const std::string statement =
            gateway::NewDocStatement(c.codigoCliente, c.codigo, c.sendAt, c.mensagem, c.telefone, c.label);
        EXPECT_EQ(statement, c.expected) << c.name;
        // Statements end in a lone CR, so no LF may appear.
        EXPECT_EQ(statement.find('\n'), std::string::npos) << c.name;
    }
}

}  // namespace
