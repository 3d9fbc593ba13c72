/*
 * Pins the exact SQL text that ApiUserQuery builds from a login and a password, comparing whole
 * strings so that a change in case, blanks, quoting or the fixed conditions fails the test.
 */
#include <gtest/gtest.h>

#include "gateway/ApiUserCheck.h"

namespace {

// The login is upper-cased but the password keeps its case, and blanks survive in both. Each quote
// is doubled, so x' or '1'='1 becomes X'' OR ''1''=''1 and stays inside one literal.
TEST(ApiUserQuery, LoginUpperCasedBothTextsUntrimmedAndQuoted) {
    const struct {
        std::string login, password, expected;
    } cases[] = {
        {"11999", "pw",
         "select * from vexa_usuario where celular = '11999' and senha_api = 'pw' and mestre = 'A' and bloqueado = "
         "'N'"},
        {"abc\xE7\xE3o", "Abc",  // çã upper-cased by the code page: ÇÃ
         "select * from vexa_usuario where celular = 'ABC\xC7\xC3O' and senha_api = 'Abc' and mestre = 'A' and "
         "bloqueado = 'N'"},
        {" joe ", " o'neil ",
         "select * from vexa_usuario where celular = ' JOE ' and senha_api = ' o''neil ' and mestre = 'A' and "
         "bloqueado = 'N'"},
        {"x' or '1'='1", "",
         "select * from vexa_usuario where celular = 'X'' OR ''1''=''1' and senha_api = '' and mestre = 'A' and "
         "bloqueado = 'N'"},
        {"a:b&c", "?",
         "select * from vexa_usuario where celular = 'A:B&C' and senha_api = '?' and mestre = 'A' and bloqueado = 'N'"},
    };
    for (const auto& c : cases) EXPECT_EQ(gateway::ApiUserQuery(c.login, c.password), c.expected) << c.login;
}

}  // namespace
