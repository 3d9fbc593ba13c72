/*
 * Tests the batch parser by itself, without a session or a store: SQL text is tokenized and
 * parsed, and the result is either a list of top-level statements or a thrown SqlError. One table
 * holds batches that must parse and how many statements they yield, another holds batches that
 * must be refused and the exact error. A last test opens a parsed EXEC to see what is kept of its
 * arguments. Deep nesting appears in both tables, with 100 TRY blocks accepted and 100000 refused.
 */
#include <gtest/gtest.h>

#include "Parser.h"
#include "Tokenizer.h"

namespace sim {
namespace {

// An SqlError from either step passes through to the caller, so the tests treat tokenizer and
// parser as one unit.
Statements parse(const std::string& sql) {
    return parseBatch(tokenize(sql));
}

// SELECT 1 inside `depth` TRY blocks, each with an empty CATCH.
std::string nestedTry(int depth) {
    // Depth 2 gives BEGIN TRY BEGIN TRY SELECT 1, followed by two pairs of END TRY and an empty
    // CATCH.
    std::string sql;
    for (int i = 0; i < depth; ++i) sql += "BEGIN TRY ";
    sql += "SELECT 1 ";
    // The closing parts are added as pairs because a CATCH block has to follow its END TRY
    // directly; the first pair closes the innermost block.
    for (int i = 0; i < depth; ++i) sql += "END TRY BEGIN CATCH END CATCH ";
    return sql;
}

// The count covers the top level alone. An IF with its ELSE, or a TRY with its CATCH, is one
// statement whatever its branches contain.
struct AcceptCase {
    std::string sql;
    std::size_t statements;
};

TEST(Parser, AcceptsWhatClientsSend) {
    // IF governs just the next statement, so in IF @@TRANCOUNT=0 BEGIN TRAN SAVE TRAN the SAVE
    // stands by itself and the count is 2; BEGIN TRAN there starts a transaction, not a block. In
    // the row with BEGIN, END and ELSE, the whole IF counts once and SELECT 3 is the second
    // statement. Semicolons between statements are optional, and lone semicolons or comments yield
    // no statement at all.
    const std::vector<AcceptCase> cases = {
        {"SET LOCK_TIMEOUT 2000", 1},
        {"IF @@TRANCOUNT > 0 SET NOCOUNT ON", 1},
        {"IF @@TRANCOUNT=0 BEGIN TRAN SAVE TRAN jtds00001", 2},
        {"IF @@TRANCOUNT > 0 BEGIN COMMIT TRAN; SELECT 1 END ELSE SELECT 2; SELECT 3", 2},
        {"IF XACT_STATE() = -1 ROLLBACK ELSE BEGIN END", 1},
        {"IF @@TRANCOUNT = 0 IF @@TRANCOUNT = 0 BEGIN TRY SELECT 1 END TRY BEGIN CATCH END CATCH", 1},
        {"SET LOCK_TIMEOUT -1", 1},
        {"set xact_abort on; set nocount off", 2},
        {"SET TEXTSIZE 2147483647 SET ANSI_NULLS ON", 2},
        {"SET ANSI_WARNINGS, ANSI_PADDING, CONCAT_NULL_YIELDS_NULL ON", 1},
        {"SET DATEFORMAT dmy SET DATEFIRST 7 SET LANGUAGE us_english", 3},
        {"SET LANGUAGE N'us_english'", 1},
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 1},
        {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", 1},
        {"SET STATISTICS IO OFF", 1},
        {"SET SOME_NEW_OPTION ON", 1},
        {"USE msgstore", 1},
        {"USE [msgstore]", 1},
        {"SELECT @@VERSION", 1},
        {"select @@spid, @@trancount", 1},
        {"SELECT 1", 1},
        {"SELECT 'x' AS name, -5 n, total = 3", 1},
        {"SELECT DB_NAME()", 1},
        {"select * from vexa_usuario", 1},
        {"select * from dbo.vexa_usuario where celular = 'A' and senha_api = 'B'", 1},
        {"select * from msgstore.dbo.vexa_usuario where (codigo = 1)", 1},
        {"select * from msgstore..vexa_usuario where 1 = codigo", 1},
        {"select codigo, vexa_usuario.nome from vexa_usuario", 1},
        {"exec cliente_NewDoc 1,2,0,'N','N','m','p','a',8,'','b','N';\r"
         "exec cliente_NewDoc 1,2,0,'N','N','m','p','a',8,'','b','N';\r",
         2},
        {"EXECUTE dbo.cliente_NewDoc 1, -2, '2010/12/25 08:00', N'N'", 1},
        {"exec cliente_NewDoc @codigo_cliente = 1", 1},
        {"exec cliente_NewDoc 1 exec cliente_NewDoc 2", 2},
        {"cliente_NewDoc 1, 2", 1},
        {"BEGIN TRAN", 1},
        {"BEGIN TRANSACTION t1 COMMIT TRANSACTION t1", 2},
        {"begin tran; commit", 2},
        {"ROLLBACK WORK", 1},
        {"IF @@TRANCOUNT > 0 ROLLBACK", 1},
        {"IF @@TRANCOUNT > 0 COMMIT TRAN", 1},
        {"IF XACT_STATE() = -1 ROLLBACK TRANSACTION", 1},
        {"IF XACT_STATE() <> 0 ROLLBACK", 1},
        {"SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r"
         "exec cliente_NewDoc 1,2,0,'N','N','m','p','a',8,'','b','N';\r"
         "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;",
         2},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH END CATCH SELECT 2", 2},
        {"BEGIN TRY BEGIN TRY SELECT 1 END TRY BEGIN CATCH THROW END CATCH END TRY BEGIN CATCH THROW END CATCH", 1},
        {"THROW 50001, N'falhou', 2", 1},
        {"RAISERROR('falhou', 16, 1) WITH NOWAIT", 1},
        {"RAISERROR(50001, 10, 1)", 1},
        {nestedTry(100), 1},
        {";;", 0},
        {"-- nothing but a comment", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // The catch turns a refusal into a failure that shows the parser's own message and lets
        // the loop go on to the next row.
        try {
            EXPECT_EQ(parse(c.sql).size(), c.statements);
        } catch (const SqlError& e) {
            ADD_FAILURE() << e.messages.front().text;
        }
    }
}

// A batch together with the number and full text of its first error. Scope and severity have no
// field, since the loop expects the same ones for every row.
struct RejectCase {
    std::string sql;
    std::int32_t number;
    std::string text;
};

TEST(Parser, RejectsWithSqlServersMessages) {
    // The token named is the one where parsing stopped. If the text ends too early, that is the
    // last token read: 'from' in select * from, and '0' in IF @@TRANCOUNT > 0. Reserved words give
    // 156, other tokens 102, and a string literal is named without its quotes. A bare THROW inside
    // TRY is refused just like one outside any block. The 100000-level rows need a depth limit
    // that answers with 191, as recursion on every level could exhaust the stack.
    const std::vector<RejectCase> cases = {
        {"1 select", 102, "Incorrect syntax near '1'."},
        {"SELECT 1 2", 102, "Incorrect syntax near '2'."},
        {"select * from", 156, "Incorrect syntax near the keyword 'from'."},
        {"select * from vexa_usuario where", 156, "Incorrect syntax near the keyword 'where'."},
        {"select * from vexa_usuario where celular", 102, "Incorrect syntax near 'celular'."},
        {"select * from vexa_usuario where celular = 'a' or nome = 'b'", 156,
         "Incorrect syntax near the keyword 'or'."},
        {"exec cliente_NewDoc 1,", 102, "Incorrect syntax near ','."},
        {"exec cliente_NewDoc 1,,2", 102, "Incorrect syntax near ','."},
        {"exec cliente_NewDoc 1 'x'", 102, "Incorrect syntax near 'x'."},
        {"exec cliente_NewDoc 1;\r x", 102, "Incorrect syntax near 'x'."},
        {"exec cliente_NewDoc @x", 137, "Must declare the scalar variable \"@x\"."},
        {"select @@NO_SUCH_THING", 137, "Must declare the scalar variable \"@@NO_SUCH_THING\"."},
        {"SET LOCK_TIMEOUT", 102, "Incorrect syntax near 'LOCK_TIMEOUT'."},
        {"SET FOO 12", 195, "'FOO' is not a recognized SET option."},
        {"SET TRANSACTION ISOLATION LEVEL READ NOTHING", 102, "Incorrect syntax near 'NOTHING'."},
        {"BEGIN", 156, "Incorrect syntax near the keyword 'BEGIN'."},
        {"begin tran commit tran x y", 102, "Incorrect syntax near 'y'."},
        {"IF @@TRANCOUNT ROLLBACK", 156, "Incorrect syntax near the keyword 'ROLLBACK'."},
        {"IF @@TRANCOUNT > 0 BEGIN SET NOCOUNT ON", 156, "Incorrect syntax near the keyword 'ON'."},
        {"IF @@TRANCOUNT > 0 ELSE COMMIT", 156, "Incorrect syntax near the keyword 'ELSE'."},
        {"IF @@TRANCOUNT > 0", 102, "Incorrect syntax near '0'."},
        {"ELSE COMMIT", 156, "Incorrect syntax near the keyword 'ELSE'."},
        {"BEGIN TRY SELECT 1 END TRY; BEGIN CATCH SELECT 2 END CATCH", 102, "Incorrect syntax near ';'."},
        {"BEGIN TRY SELECT 1 END TRY", 102, "Incorrect syntax near 'TRY'."},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2", 102, "Incorrect syntax near '2'."},
        {"THROW;", 10704,
         "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the THROW statement "
         "inside a CATCH block, or add error parameters to the THROW statement."},
        {"BEGIN TRY THROW; END TRY BEGIN CATCH END CATCH", 10704,
         "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the THROW statement "
         "inside a CATCH block, or add error parameters to the THROW statement."},
        {"THROW 50000, 'x'", 102, "Incorrect syntax near 'x'."},
        {"RAISERROR('x', 16)", 102, "Incorrect syntax near ')'."},
        {"select " + std::string(100000, '(') + "1" + std::string(100000, ')'), 191,
         "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller "
         "queries."},
        {"select * from vexa_usuario where " + std::string(100000, '(') + "codigo = 1" + std::string(100000, ')'), 191,
         "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller "
         "queries."},
        {nestedTry(100000), 191,
         "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller "
         "queries."},
        {"delete from vexa_usuario", 156, "Incorrect syntax near the keyword 'delete'."},
        {"select 1 insert", 156, "Incorrect syntax near the keyword 'insert'."},
        {"select 1 ) ", 102, "Incorrect syntax near ')'."},
        {"USE", 156, "Incorrect syntax near the keyword 'USE'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            parse(c.sql);
            // Reached when parse() returns normally; without this line a wrongly accepted batch
            // would pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const SqlError& e) {
            // Compile scope holds for the whole table, including the undeclared variables (137)
            // and the nesting limit (191): such errors are found while parsing, before any
            // statement could run.
            EXPECT_EQ(e.scope, ErrorScope::Compile);
            EXPECT_EQ(e.messages.front().number, c.number);
            EXPECT_EQ(e.messages.front().text, c.text);
            EXPECT_EQ(e.messages.front().severity, 15);
        }
    }
}

// The parser keeps a minus sign but drops a plus, strips quotes and the N prefix, and folds a
// doubled quote into one. NULL has a kind of its own with empty text, so code reading an argument
// must look at the kind to tell NULL from an empty string.
TEST(Parser, KeepsTheTextOfEveryArgument) {
    const auto statements = parse("exec dbo.cliente_NewDoc -12,+7,'2010/12/25 08:00','it''s',N'ção',word,NULL");
    ASSERT_EQ(statements.size(), 1u);
    // body is a variant; std::get throws if the statement was parsed as anything but an EXEC,
    // which fails the test.
    const auto& exec = std::get<ExecStatement>(statements[0].body);
    // The name is kept as typed, schema included.
    EXPECT_EQ(exec.procedure.written, "dbo.cliente_NewDoc");
    // Kind and text are collected in pairs so that one comparison covers the number of arguments,
    // their order and both properties.
    std::vector<std::pair<Literal::Kind, std::string>> got;
    for (const auto& a : exec.arguments) got.emplace_back(a.value.kind, a.value.text);
    using LK = Literal::Kind;
    const std::vector<std::pair<Literal::Kind, std::string>> want = {
        {LK::Integer, "-12"}, {LK::Integer, "7"},   {LK::String, "2010/12/25 08:00"},
        {LK::String, "it's"}, {LK::NString, "ção"}, {LK::Word, "word"},
        {LK::Null, ""}};
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace sim
