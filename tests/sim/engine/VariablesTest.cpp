// DECLARE and SET of a batch's own variables: typed as declared, used by later statements
// of the same batch only, and refused as SQL Server refuses them.
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

using Variables = EngineFixture;

TEST_F(Variables, TakeTheirTypeAndReachLaterStatements) {
    const Value null;
    const struct {
        std::string sql;
        std::vector<std::vector<Value>> rows;  // empty: the error below
        std::int32_t error;
    } cases[] = {
        {"DECLARE @n int; SELECT @n", {{null}}, 0},
        {"DECLARE @n int = 5, @t varchar(3) = 'abcdef'; SELECT @n, @t", {{std::int64_t{5}, std::string("abc")}}, 0},
        {"DECLARE @n int; SET @n = '42'; SELECT @n", {{std::int64_t{42}}}, 0},
        {"DECLARE @t nvarchar(10) = N'Jo\xC3\xA3o  ', @n int; SET @n = LEN(@t); SELECT @n, @t",
         {{std::int64_t{4}, std::string("Jo\xC3\xA3o  ")}},
         0},
        {"DECLARE @a int = 1; DECLARE @b int; SET @b = @a; SELECT @b", {{std::int64_t{1}}}, 0},
        {"DECLARE @n int; SET @n = 'doze'", {}, 245},
        {"DECLARE @n tinyint = 300", {}, 8114},
        {"DECLARE @n int, @n int", {}, 134},
        {"DECLARE @n nada", {}, 2715},
        {"SELECT @n; DECLARE @n int", {}, 137},
        {"SET @n = 1", {}, 137},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto reply = run(c.sql);
        if (c.error != 0) {
            ASSERT_FALSE(reply.errors().empty());
            EXPECT_EQ(reply.errors()[0].number, c.error);
            continue;
        }
        EXPECT_TRUE(reply.errors().empty());
        EXPECT_EQ(reply.rows(), c.rows);
    }
}

// A variable lives for its batch: the next batch must declare it again.
TEST_F(Variables, CallsTakeTheirValuesAndTheyEndWithTheBatch) {
    EXPECT_TRUE(run("DECLARE @m varchar(160) = 'por variavel', @quando varchar(20) = '2027/01/15 08:00';\r"
                    "exec cliente_NewDoc 12,7,@quando,'N','N',@m,'123','L',8,'','L','N';")
                    .errors()
                    .empty());
    const auto calls = store.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, "por variavel");
    EXPECT_EQ(calls[0].sendDate, "2027-01-15 08:00:00.000");
    EXPECT_EQ(run("SELECT @m").errorNumbers(), std::vector<std::int32_t>{137});
}

}  // namespace
}  // namespace sim::test
