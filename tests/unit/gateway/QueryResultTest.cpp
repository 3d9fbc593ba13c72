/*
 * Checks how one result row is read by column name or by position, as text or as a 64-bit integer.
 * Two of the tests share a row built by a helper, and the others build small rows or an empty
 * result. A read that cannot give a value must throw gateway::DatabaseError, while a null column
 * reads as 0 or as empty text.
 */
#include <gtest/gtest.h>

#include "gateway/DatabaseError.h"
#include "gateway/QueryResult.h"

namespace {

using gateway::QueryResult;

// The column order matters: the unnamed column is read at index 6, and index 7 must lie just past
// the end.
QueryResult sampleRow() {
    return QueryResult({{"codigo", "42"},
                        {"Codigo_Cliente", " -7 "},
                        {"nome", std::nullopt},
                        {"celular", "11999"},
                        {"saldo", "12.5"},
                        {"grande", "9223372036854775807"},
                        {"", "3"}});
}

TEST(QueryResult, ReadsNamedColumnsOfTheRow) {
    const auto row = sampleRow();
    EXPECT_FALSE(row.eof());
    const struct {
        std::string name;
        std::int64_t value;
    } integers[] = {
        {"codigo", 42}, {"CODIGO", 42}, {"codigo_cliente", -7}, {"nome", 0}, {"grande", INT64_MAX},
    };
    for (const auto& c : integers) EXPECT_EQ(row.integer(c.name), c.value) << c.name;
    EXPECT_EQ(row.text("nome"), "");
    EXPECT_EQ(row.text("celular"), "11999");
    EXPECT_EQ(row.text("Codigo"), "42");
    EXPECT_EQ(row.integerAt(6), 3);
}

// Names are Windows-1252; accented letters match whatever their case, as on the server.
TEST(QueryResult, ColumnNamesMatchAccentedLettersInEitherCase) {
    const QueryResult row(std::vector<QueryResult::Column>{{"situa\xE7\xE3o", "1"}, {"n\xFAmero", "2"}});
    const struct {
        const char* name;
        std::int64_t value;
    } cases[] = {{"SITUA\xC7\xC3O", 1}, {"Situa\xE7\xE3o", 1}, {"N\xDAMERO", 2}};
    for (const auto& c : cases) EXPECT_EQ(row.integer(c.name), c.value) << c.name;
    EXPECT_THROW(row.integer("SITUACAO"), gateway::DatabaseError);  // an accent is not its letter
}

TEST(QueryResult, UnreadableValuesRaiseDatabaseError) {
    const auto row = sampleRow();
    // saldo holds a fraction, semcampo is no column, and cod is only the start of codigo, so a
    // prefix must not match.
    for (const std::string name : {"saldo", "semcampo", "cod"})
        EXPECT_THROW(row.integer(name), gateway::DatabaseError) << name;
    EXPECT_THROW(row.text("semcampo"), gateway::DatabaseError);
    EXPECT_THROW(row.integerAt(7), gateway::DatabaseError);
    // One more than the largest 64-bit value, which must throw instead of wrapping or being
    // clamped.
    const QueryResult overflow(std::vector<QueryResult::Column>{{"n", "9223372036854775808"}});
    EXPECT_THROW(overflow.integer("n"), gateway::DatabaseError);
    // Nothing is left once the spaces are trimmed, and that is an error, unlike a null, which
    // reads as 0.
    const QueryResult blank(std::vector<QueryResult::Column>{{"n", "  "}});
    EXPECT_THROW(blank.integer("n"), gateway::DatabaseError);
    // Only spaces are padding.
    for (const char* text : {"\t5", "5\t", "5\r\n"}) {
        const QueryResult padded(std::vector<QueryResult::Column>{{"n", text}});
        EXPECT_THROW(padded.integer("n"), gateway::DatabaseError) << text;
    }
}

TEST(QueryResult, NoRowIsEofAndHasNothingToRead) {
    const QueryResult none;
    EXPECT_TRUE(none.eof());
    EXPECT_THROW(none.integer("codigo"), gateway::DatabaseError);
    EXPECT_THROW(none.text("nome"), gateway::DatabaseError);
}

}  // namespace
