#include <gtest/gtest.h>

#include "gateway/DatabaseError.h"
#include "gateway/QueryResult.h"

namespace {

using gateway::QueryResult;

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

TEST(QueryResult, UnreadableValuesRaiseDatabaseError) {
    const auto row = sampleRow();
    for (const std::string name : {"saldo", "semcampo", "cod"}) EXPECT_THROW(row.integer(name), gateway::DatabaseError) << name;
    EXPECT_THROW(row.text("semcampo"), gateway::DatabaseError);
    EXPECT_THROW(row.integerAt(7), gateway::DatabaseError);
    const QueryResult overflow(std::vector<QueryResult::Column>{{"n", "9223372036854775808"}});
    EXPECT_THROW(overflow.integer("n"), gateway::DatabaseError);
    const QueryResult blank(std::vector<QueryResult::Column>{{"n", "  "}});
    EXPECT_THROW(blank.integer("n"), gateway::DatabaseError);
}

TEST(QueryResult, NoRowIsEofAndHasNothingToRead) {
    const QueryResult none;
    EXPECT_TRUE(none.eof());
    EXPECT_THROW(none.integer("codigo"), gateway::DatabaseError);
    EXPECT_THROW(none.text("nome"), gateway::DatabaseError);
}

}  // namespace
