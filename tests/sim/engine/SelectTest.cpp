/*
 * Sends SELECT batches to the engine and checks the rows, column descriptions, done records,
 * environment changes and errors that come back. The fixture seeds four API users, and most
 * lookups go through apiUserQuery() and then codes(), which reduces a reply to the codigo values
 * that identify the users. One table of login cases runs under two collations, through two
 * fixtures that differ only in a constructor flag. The later tests cover name errors, session
 * probes, USE, LEN and UNION ALL.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

// The API-user query exactly as the tool builds it.
std::string apiUserQuery(const std::string& login, const std::string& password) {
    // Doubles every single quote, so pa'ss becomes 'pa''ss'. With a lone quote the SQL literal
    // would end early and the rest of the password would be parsed as SQL.
    auto quote = [](const std::string& s) {
        std::string out = "'";
        // Both branches build a std::string because the conditional needs one common type for the
        // doubled quote and the single character.
        for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    };
    return "select * from vexa_usuario where celular = " + quote(login) + " and senha_api = " + quote(password) +
           " and mestre = 'A' and bloqueado = 'N'";
}

// Seeds the users that the expectations count on. The values follow the table's column order:
// celular, senha_api, mestre, bloqueado, codigo, codigo_cliente, nome. Another user added here
// changes the four rows that NoCountDropsTheCount expects.
class SelectFixture : public EngineFixture {
protected:
    explicit SelectFixture(bool caseSensitive = false) : EngineFixture(caseSensitive) {
        store.addApiUser({"ABC123", "pa'ss", "A", "N", 7, 12, "Loja do João"});
        store.addApiUser({"MESTRE", "x", "B", "N", 8, 12, "not a master"});
        store.addApiUser({"BLOQ", "x", "A", "S", 9, 12, "blocked"});
        // The only seeded user with a null codigo and nome; its non-ASCII letter also serves the
        // accent folding test.
        store.addApiUser({"JOÃO", "x", "A", "N", std::nullopt, 13, std::nullopt});
    }
    // codigo of every row the query returned
    std::vector<Value> codes(const std::string& sql) {
        std::vector<Value> out;
        // Index 4 is codigo in the order that select * gives. A query with a shorter select list
        // makes at() throw, so tests with their own column list call run() directly.
        for (const auto& row : run(sql).rows()) out.push_back(row.at(4));
        return out;
    }
};

using Select = SelectFixture;

// GoogleTest creates fixtures through their default constructor, so the case-sensitive collation
// needs a class of its own to pass true.
class CaseSensitiveSelect : public SelectFixture {
protected:
    CaseSensitiveSelect() : SelectFixture(true) {}
};

struct MatchCase {
    const char* name;
    std::string login, password;
    bool insensitive, sensitive;  // whether user 7 is found under each collation
};

// Only letter case separates the two collations: abc123 finds the user under the first and not
// under the second. Trailing blanks are ignored under both, while a leading blank or a missing
// quote fails under both.
const std::vector<MatchCase> kMatches = {
    {"exact", "ABC123", "pa'ss", true, true},
    {"lower-case login", "abc123", "pa'ss", true, false},
    {"trailing blanks ignored", "ABC123  ", "pa'ss ", true, true},
    {"leading blank counts", " ABC123", "pa'ss", false, false},
    {"wrong password", "ABC123", "pass", false, false},
    {"password case", "ABC123", "PA'SS", true, false},
};

TEST_F(Select, ApiUserUnderDefaultCollation) {
    for (const auto& c : kMatches) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codes(apiUserQuery(c.login, c.password)).size(), c.insensitive ? 1u : 0u);
    }
}

TEST_F(CaseSensitiveSelect, ApiUserUnderCaseSensitiveCollation) {
    for (const auto& c : kMatches) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codes(apiUserQuery(c.login, c.password)).size(), c.sensitive ? 1u : 0u);
    }
}

// The other direction of the padding rule: the stored "PAD  " and "y " are found by 'pad' and 'y'.
// Code 21 is used by no seeded user, so the result can only come from this row.
TEST_F(Select, TrailingBlanksOfTheStoredValueDoNotCountEither) {
    store.addApiUser({"PAD  ", "y ", "A", "N", 21, 12, "padded"});
    EXPECT_EQ(codes(apiUserQuery("pad", "y")), std::vector<Value>{Value{std::int64_t{21}}});
}

TEST_F(Select, AccentedLettersFoldToo) {
    // The expected vector holds one null, because the matching user has no codigo. That differs
    // from an empty vector, which would mean that no row matched.
    EXPECT_EQ(codes(apiUserQuery("joão", "x")), std::vector<Value>{Value{}});
}

// Login and password are right for both users, so only the flags can exclude them: MESTRE has
// mestre 'B' and BLOQ has bloqueado 'S'.
TEST_F(Select, MestreAndBloqueadoMustMatch) {
    EXPECT_TRUE(codes(apiUserQuery("MESTRE", "x")).empty());
    EXPECT_TRUE(codes(apiUserQuery("BLOQ", "x")).empty());
}

TEST_F(Select, StarGivesTheSevenColumnsAndTheRow) {
    // The login is sent in lower case on purpose: the row must still carry the stored ABC123,
    // which shows that folding affects the comparison and not the returned value.
    const auto reply = run(apiUserQuery("abc123", "pa'ss"));
    const auto columns = reply.all<ColumnsEvent>();
    ASSERT_EQ(columns.size(), 1u);
    std::vector<std::string> names;
    for (const auto& c : columns[0].columns) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"celular", "senha_api", "mestre", "bloqueado", "codigo",
                                               "codigo_cliente", "nome"}));
    // Positions 4 and 6 are codigo and nome, one column of each type checked here.
    EXPECT_EQ(columns[0].columns[4].type, ColumnType::Int);
    EXPECT_EQ(columns[0].columns[6].type, ColumnType::VarChar);
    ASSERT_EQ(reply.rows().size(), 1u);
    EXPECT_EQ(reply.rows()[0][0], Value{std::string("ABC123")});
    EXPECT_EQ(reply.rows()[0][6], Value{std::string("Loja do João")});
    const auto done = reply.all<DoneInfo>().at(0);
    EXPECT_EQ(done.status, done_status::kCount);
    EXPECT_EQ(done.rowCount, 1u);
    EXPECT_EQ(done.currentCommand, 0xC1);
}

TEST_F(Select, NullsStayNull) {
    // Covers three things at once: the dbo prefix is accepted, columns come in the order of the
    // select list rather than the table's, and nulls are not turned into 0 or an empty string.
    const auto rows = run("select codigo, nome, codigo_cliente from dbo.vexa_usuario where celular = 'joão'").rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<Value>{Value{}, Value{}, Value{std::int64_t{13}}}));
}

TEST_F(Select, NoCountDropsTheCount) {
    const auto reply = run("set nocount on; select * from vexa_usuario");
    const auto dones = reply.all<DoneInfo>();
    // SET and SELECT each finish with a done record, so index 1 belongs to the SELECT. NOCOUNT
    // clears only its count flag; the four seeded rows are still sent.
    ASSERT_EQ(dones.size(), 2u);
    EXPECT_FALSE(dones[1].status & done_status::kCount);
    EXPECT_EQ(reply.rows().size(), 4u);
}

// The literal is converted to the column's type before comparing: ' 8' becomes 8 and finds the
// user, which a text comparison would not. 'oito' cannot be converted, so the query fails with 245
// instead of returning no rows.
TEST_F(Select, IntegerColumnsCompareAsIntegers) {
    EXPECT_EQ(codes("select * from vexa_usuario where codigo = 8").size(), 1u);
    EXPECT_EQ(codes("select * from vexa_usuario where codigo = ' 8'").size(), 1u);
    EXPECT_EQ(run("select * from vexa_usuario where codigo = 'oito'").errorNumbers(), std::vector<std::int32_t>{245});
}

struct FailCase {
    std::string sql;
    std::int32_t number;
    std::string text;
};

// Messages repeat the name as the query wrote it, qualifiers included. An unknown plain column
// gives 207, an unknown column qualifier 4104, and a wrong table, schema or database in FROM gives
// 208.
TEST_F(Select, NamesThatDoNotExistFail) {
    const std::vector<FailCase> cases = {
        {"select nada from vexa_usuario", 207, "Invalid column name 'nada'."},
        {"select * from vexa_usuario where senha = 'x'", 207, "Invalid column name 'senha'."},
        {"select outra.nome from vexa_usuario", 4104, "The multi-part identifier \"outra.nome\" could not be bound."},
        {"select * from usuarios", 208, "Invalid object name 'usuarios'."},
        {"select * from outro.vexa_usuario", 208, "Invalid object name 'outro.vexa_usuario'."},
        {"select * from nodb.dbo.vexa_usuario", 208, "Invalid object name 'nodb.dbo.vexa_usuario'."},
        {"select *", 263, "Must specify table to select from."},
        {"use nodb", 911, "Database 'nodb' does not exist. Make sure that the name is entered correctly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto errors = run(c.sql).errors();
        // Exactly one error is required before errors[0] is read; ASSERT ends the test here,
        // whereas indexing an empty list would be undefined behaviour.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, c.number);
        EXPECT_EQ(errors[0].text, c.text);
        EXPECT_EQ(errors[0].severity, 16);
    }
}

// The same query succeeds while the table exists, so the 208 comes from the drop alone.
TEST_F(Select, TableDroppedIsAnInvalidObject) {
    store.dropApiUserTable();
    const auto errors = run(apiUserQuery("ABC123", "pa'ss")).errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 208);
    EXPECT_EQ(errors[0].text, "Invalid object name 'vexa_usuario'.");
}

TEST_F(Select, ProbesAnswerAboutTheSession) {
    struct Probe {
        std::string sql;
        Value value;
        std::string column;
    };
    // An expression without an alias has an empty column name. The aliased probes cover three
    // spellings: AS n, a bare col after the value, and v = before it.
    const std::vector<Probe> probes = {
        {"select @@spid", Value{std::int64_t{51}}, ""},
        {"SELECT @@TRANCOUNT", Value{std::int64_t{0}}, ""},
        {"select @@servername", Value{std::string("TESTSTORE")}, ""},
        {"SELECT 1", Value{std::int64_t{1}}, ""},
        {"SELECT -1 AS n", Value{std::int64_t{-1}}, "n"},
        {"SELECT 'x' col", Value{std::string("x")}, "col"},
        {"SELECT v = N'ção'", Value{std::string("ção")}, "v"},
        {"SELECT NULL", Value{}, ""},
        {"SELECT DB_NAME()", Value{std::string("msgstore")}, ""},
        {"SELECT @@MAX_PRECISION", Value{std::int64_t{38}}, ""},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.sql);
        const auto reply = run(p.sql);
        ASSERT_EQ(reply.rows().size(), 1u);
        EXPECT_EQ(reply.rows()[0].at(0), p.value);
        EXPECT_EQ(reply.all<ColumnsEvent>().at(0).columns.at(0).name, p.column);
    }
    const auto version = run("select @@version").rows();
    ASSERT_EQ(version.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the version text free.
    EXPECT_EQ(std::get<std::string>(version[0][0]).rfind("Microsoft SQL Server", 0), 0u);
}

TEST_F(Select, UseSwitchesDatabaseAndSaysSo) {
    const auto reply = run("use master");
    // The switch must show in the session itself as well as in the reply, where the environment
    // change carries the old and new names and an informational message follows the same change.
    EXPECT_EQ(session->database(), "master");
    const auto changes = reply.all<EnvChangeInfo>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, EnvChangeKind::Database);
    EXPECT_EQ(changes[0].newValue, "master");
    EXPECT_EQ(changes[0].oldValue, "msgstore");
    const auto messages = reply.all<ServerMessage>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].number, 5701);
    EXPECT_EQ(messages[0].text, "Changed database context to 'master'.");
}

// LEN and UNION ALL, as drivers' probes and hand-written checks use them.
TEST_F(Select, LenAndUnionAllGiveTheirRowsInOrder) {
    const Value null;
    // LEN leaves out trailing blanks ('abc  ' gives 3) and counts characters, not bytes (João
    // gives 4 from five UTF-8 bytes). UNION ALL keeps duplicates and takes its column types from
    // the integer branch where they differ, so '2' becomes 2 while 'x' fails with 245. Branches of
    // different widths fail with 205.
    const struct {
        std::string sql;
        std::vector<std::vector<Value>> rows;  // empty: the error below
        std::int32_t error;
    } cases[] = {
        {"select len('abc  '), len(N'Jo\xC3\xA3o'), len(''), len(NULL), len(123)",
         {{std::int64_t{3}, std::int64_t{4}, std::int64_t{0}, null, std::int64_t{3}}},
         0},
        {"select 1 union all select 2 union all select 1",
         {{std::int64_t{1}}, {std::int64_t{2}}, {std::int64_t{1}}},
         0},
        {"select codigo from vexa_usuario where celular = 'ABC123' union all select 99",
         {{std::int64_t{7}}, {std::int64_t{99}}},
         0},
        {"select 'a', 1 union all select N'b', '2'",
         {{std::string("a"), std::int64_t{1}}, {std::string("b"), std::int64_t{2}}},
         0},
        {"select 1, 2 union all select 3", {}, 205},
        {"select 1 union all select 'x'", {}, 245},
        {"select 1 union select 2", {}, 156},  // UNION without ALL is not served
        {"select len()", {}, 102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto reply = run(c.sql);
        // The error number decides which checks apply, since rows is left empty in the failing
        // cases.
        if (c.error != 0) {
            ASSERT_EQ(reply.errors().size(), 1u);
            EXPECT_EQ(reply.errors()[0].number, c.error);
            continue;
        }
        EXPECT_TRUE(reply.errors().empty());
        EXPECT_EQ(reply.rows(), c.rows);
    }
}

}  // namespace
}  // namespace sim::test
