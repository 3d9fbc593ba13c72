// How each class of error ends work, in the forms a client sends a transaction in.
#include <gtest/gtest.h>

#include <optional>

#include "EngineFixture.h"

namespace sim::test {
namespace {

// With one API user whose celular is no number, so that comparing it with a number fails.
class ErrorClasses : public EngineFixture {
protected:
    ErrorClasses() {
        ApiUser user;
        user.celular = "sem numero";
        user.senhaApi = "x";
        store.addApiUser(user);
    }
};

// A conversion error outside a procedure: it aborts the batch and its transaction.
const std::string kConversionInQuery = "SELECT codigo FROM vexa_usuario WHERE celular = 5;\r";

// BEGIN TRANSACTION; statements; COMMIT TRANSACTION; with XACT_ABORT as given.
std::string plainForm(const std::string& statements, bool xactAbort) {
    // `statements` is pasted straight in front of COMMIT, so each statement in it must bring its
    // own terminator, as newDoc() does with ";\r".
    return std::string("SET XACT_ABORT ") + (xactAbort ? "ON" : "OFF") + ";\rBEGIN TRANSACTION;\r" + statements +
           "COMMIT TRANSACTION;";
}

// The same inside TRY, with a CATCH that rolls back and re-raises.
std::string tryCatchForm(const std::string& statements, bool xactAbort) {
    // XACT_ABORT is set ahead of the TRY and so holds for all of it. The @@TRANCOUNT test keeps
    // ROLLBACK from raising an error of its own when no transaction is open. The semicolon before
    // THROW is needed: without it THROW would be read as the name after ROLLBACK TRANSACTION.
    return std::string("SET XACT_ABORT ") + (xactAbort ? "ON" : "OFF") + ";\rBEGIN TRY\rBEGIN TRANSACTION;\r" +
           statements +
           "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND "
           "CATCH;";
}

enum class Form { PlainOff, PlainOn, TryCatchOff, TryCatchOn };

std::string build(Form form, const std::string& statements) {
    switch (form) {
        case Form::PlainOff: return plainForm(statements, false);
        case Form::PlainOn: return plainForm(statements, true);
        case Form::TryCatchOff: return tryCatchForm(statements, false);
        case Form::TryCatchOn: break;
    }
    return tryCatchForm(statements, true);
}

const char* nameOf(Form form) {
    switch (form) {
        case Form::PlainOff: return "XACT_ABORT OFF";
        case Form::PlainOn: return "XACT_ABORT ON";
        case Form::TryCatchOff: return "TRY/CATCH, XACT_ABORT OFF";
        case Form::TryCatchOn: break;
    }
    return "TRY/CATCH, XACT_ABORT ON";
}

// What a form leaves behind: the messages stored and the transactions still open.
struct Outcome {
    std::vector<std::string> stored;
    std::int64_t tranCount = 0;
};

const Outcome kBoth{{"a", "b"}, 0};
const Outcome kNothing{{}, 0};
// Here "a" has run but is not committed, and store.calls() does not list it; "b" was never
// reached.
const Outcome kNothingYetOpen{{}, 1};  // the batch stopped with the transaction open

struct ErrorCase {
    const char* name;
    std::string failing;  // the statement between "a" and "b"
    std::int32_t number;  // the one error the client hears, in every form
    // One per Form. The rows in errorCases() give them by position, in this order.
    Outcome plainOff, plainOn, tryCatchOff, tryCatchOn;
    // When set, the test makes the procedure refuse this phone before it runs the batch; the
    // default lets rows that fail by themselves leave it out.
    std::optional<std::string> refusedPhone = {};
};

// A statement-terminating error: only that statement fails, unless XACT_ABORT ON makes it
// abort the batch and roll back.
ErrorCase statementError(const char* name, std::string failing, std::int32_t number) {
    // The last two are kNothing whatever XACT_ABORT says: the error jumps from the TRY to the
    // CATCH, whose ROLLBACK takes "a" back, and "b" is never reached.
    return {name, std::move(failing), number, kBoth, kNothing, kNothing, kNothing};
}

// (1222, also statement-terminating, is in the lock time-out tests: a held table stops "a" too.)
std::vector<ErrorCase> errorCases() {
    const std::string badText = "exec cliente_NewDoc 'doze',7,0,'N','N','x','1','L',8,'','L','N';\r";
    return {
        statementError("8114 binding text to int", badText, 8114),
        statementError("8114 binding text to datetime", newDoc("x", "1", "'// 14:30'"), 8114),
        statementError("201 missing argument", "exec cliente_NewDoc 1,2,0;\r", 201),
        statementError("8144 too many arguments",
                       "exec cliente_NewDoc 1,2,0,'N','N','x','1','L',8,'','L','N','extra';\r", 8144),
        statementError("515 NULL into a NOT NULL column",
                       "exec cliente_NewDoc 1,2,0,'N','N','x','1','L',NULL,'','L','N';\r", 515),
        statementError("2812 unknown procedure", "exec cliente_Nada 1;\r", 2812),
        // RAISERROR ends only its statement: XACT_ABORT ON lets COMMIT keep the rest.
        {"RAISERROR in the procedure (refused phone)", newDoc("x", "5511999"), 50000, kBoth, kBoth, kNothing, kNothing,
         "5511999"},
        {"RAISERROR in the batch", "RAISERROR('Recusado', 16, 1);\r", 50000, kBoth, kBoth, kNothing, kNothing},
        // A conversion in a query aborts the batch and its transaction, XACT_ABORT or not.
        {"245 conversion in a query", kConversionInQuery, 245, kNothing, kNothing, kNothing, kNothing},
        // THROW ends the batch; it honours XACT_ABORT.
        {"THROW in the batch", "THROW 50001, 'Lancado', 3;\r", 50001, kNothingYetOpen, kNothing, kNothing, kNothing},
        // Name resolution at run time escapes a TRY at the same level.
        {"208 unknown table", "SELECT * FROM nada;\r", 208, kNothingYetOpen, kNothing, kNothingYetOpen, kNothing},
        // Nothing of a batch that does not compile runs.
        {"102 syntax error", "exec cliente_NewDoc 1,,2;\r", 102, kNothing, kNothing, kNothing, kNothing},
    };
}

TEST_F(ErrorClasses, EachClassInEachForm) {
    for (const auto& c : errorCases()) {
        for (Form form : {Form::PlainOff, Form::PlainOn, Form::TryCatchOff, Form::TryCatchOn}) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(form));
            // The fixture and its store live through all rounds of this loop. run() opens a new
            // session when there is none, so a transaction left open or an XACT_ABORT setting from
            // the last round does not reach this one.
            session.reset();
            faults.clear();
            if (c.refusedPhone) faults.failPhone(*c.refusedPhone);
            // Rounds that end in kBoth leave rows in the store; only calls from this index on
            // belong to the present round.
            const auto before = store.calls().size();
            const auto reply = run(build(form, newDoc("a") + c.failing + newDoc("b")));

            const Outcome& want = form == Form::PlainOff      ? c.plainOff
                                  : form == Form::PlainOn     ? c.plainOn
                                  : form == Form::TryCatchOff ? c.tryCatchOff
                                                              : c.tryCatchOn;
            // The whole list is compared, so a second error also fails the test, such as one from
            // a COMMIT or ROLLBACK with no transaction open.
            ASSERT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{c.number});
            const auto calls = store.calls();
            std::vector<std::string> stored;
            for (std::size_t i = before; i < calls.size(); ++i) stored.push_back(calls[i].message);
            EXPECT_EQ(stored, want.stored);
            // A separate batch on the same session, because a transaction that is still open
            // outlives the batch that began it.
            const auto count = run("SELECT @@TRANCOUNT").rows();
            ASSERT_EQ(count.size(), 1u);
            EXPECT_EQ(count[0][0], Value{want.tranCount});
        }
    }
}

// The client hears the original error through THROW: number, severity, state and text.
TEST_F(ErrorClasses, RethrowKeepsTheOriginalError) {
    faults.failPhone("5511999");
    const auto reply = run(tryCatchForm(newDoc("a") + newDoc("x", "5511999"), true));
    const auto errors = reply.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 50000);
    EXPECT_EQ(errors[0].severity, 16);
    EXPECT_EQ(errors[0].state, 1);
    EXPECT_EQ(errors[0].text, "Recusado pelo servidor");
    // Still the place where the error arose, not the batch that re-raised it.
    EXPECT_EQ(errors[0].procedure, "cliente_NewDoc");
    // The ROLLBACK in CATCH must also reach the client as an environment change; the error alone
    // would not tell it that the transaction is gone.
    bool rolledBack = false;
    for (const auto& e : reply.all<EnvChangeInfo>())
        rolledBack = rolledBack || e.kind == EnvChangeKind::RollbackTransaction;
    EXPECT_TRUE(rolledBack);
    EXPECT_TRUE(store.calls().empty());
}

TEST_F(ErrorClasses, RefusedPhoneFailsEveryCallForItAndOnlyThose) {
    faults.failPhone("5511999");
    faults.failPhone("5511888");
    // The first phone is refused on both its calls, so a refusal is not used up, and adding the
    // second does not replace it. There is no explicit transaction here, so "a" and "b" are stored
    // although three calls between them fail.
    const auto reply = run(newDoc("a", "1") + newDoc("x", "5511999") + newDoc("y", "5511888") + newDoc("x", "5511999") +
                           newDoc("b", "2"));
    EXPECT_EQ(reply.errorNumbers(), (std::vector<std::int32_t>{50000, 50000, 50000}));
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "b"}));
}

// CATCH sees the error through ERROR_*() and XACT_STATE(); outside CATCH they are NULL.
TEST_F(ErrorClasses, CatchSeesTheErrorAndTheTransactionState) {
    const std::string query =
        "SELECT ERROR_NUMBER(), ERROR_SEVERITY(), ERROR_STATE(), ERROR_MESSAGE(), XACT_STATE();\r";
    const struct {
        const char* name;
        std::string xactAbort;
        std::string failing;
        std::vector<Value> row;
    } cases[] = {
        {"RAISERROR leaves the transaction committable",
         "ON",
         "RAISERROR('Falhou', 16, 2);\r",
         {std::int64_t{50000}, std::int64_t{16}, std::int64_t{2}, std::string("Falhou"), std::int64_t{1}}},
        {"a run-time error under XACT_ABORT ON dooms it",
         "ON",
         "exec cliente_Nada;\r",
         {std::int64_t{2812}, std::int64_t{16}, std::int64_t{62},
          std::string("Could not find stored procedure 'cliente_Nada'."), std::int64_t{-1}}},
        {"the same error under XACT_ABORT OFF does not",
         "OFF",
         "exec cliente_Nada;\r",
         {std::int64_t{2812}, std::int64_t{16}, std::int64_t{62},
          std::string("Could not find stored procedure 'cliente_Nada'."), std::int64_t{1}}},
        {"a conversion error dooms it either way",
         "OFF",
         kConversionInQuery,
         {std::int64_t{245}, std::int64_t{16}, std::int64_t{1},
          std::string("Conversion failed when converting the varchar value 'sem numero' to data type int."),
          std::int64_t{-1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.reset();
        const auto reply = run("SET XACT_ABORT " + c.xactAbort + ";\rBEGIN TRY\rBEGIN TRAN;\r" + c.failing +
                               "END TRY\rBEGIN CATCH\r" + query + "IF @@TRANCOUNT > 0 ROLLBACK;\rEND CATCH;\r" + query);
        EXPECT_TRUE(reply.errors().empty());
        const auto rows = reply.rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], c.row);
        EXPECT_EQ(rows[1], (std::vector<Value>{Value{}, Value{}, Value{}, Value{}, Value{std::int64_t{0}}}));
    }
}

// A doomed transaction takes no write and no commit, and does not outlive its batch.
TEST_F(ErrorClasses, DoomedTransactionCanOnlyBeRolledBack) {
    const auto reply = run("SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRAN;\r" + newDoc("a") + "exec cliente_Nada;\r" +
                           "END TRY\rBEGIN CATCH\r" + newDoc("in catch") + "COMMIT;\rSELECT XACT_STATE();\rEND CATCH;");
    // Under XACT_ABORT ON the refused write in CATCH rolls back and ends the batch.
    EXPECT_EQ(reply.errorNumbers(), std::vector<std::int32_t>{3930});
    EXPECT_EQ(reply.rows().size(), 0u);
    EXPECT_TRUE(store.calls().empty());
    EXPECT_EQ(run("SELECT @@TRANCOUNT").rows()[0][0], Value{std::int64_t{0}});

    session.reset();
    const auto off = run("SET XACT_ABORT OFF;\rBEGIN TRY\rBEGIN TRAN;\r" + newDoc("a") + kConversionInQuery +
                         "END TRY\rBEGIN CATCH\r" + newDoc("in catch") + "COMMIT;\rSELECT XACT_STATE();\rEND CATCH;");
    EXPECT_EQ(off.errorNumbers(), (std::vector<std::int32_t>{3930, 3930, 3998}));
    ASSERT_EQ(off.rows().size(), 1u);
    EXPECT_EQ(off.rows()[0][0], Value{std::int64_t{-1}});
    EXPECT_TRUE(store.calls().empty());
    EXPECT_EQ(run("SELECT @@TRANCOUNT").rows()[0][0], Value{std::int64_t{0}});
}

TEST_F(ErrorClasses, CommittableTransactionMayBeCommittedInCatch) {
    // RAISERROR does not doom the transaction even with XACT_ABORT ON, so XACT_STATE() is 1 and
    // CATCH commits "a". The call for "never" lies behind the error in the TRY and is skipped;
    // "after" runs once the CATCH is done, outside any transaction.
    const auto reply =
        run("SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRAN;\r" + newDoc("a") + "RAISERROR('x', 16, 1);\r" +
            newDoc("never") + "END TRY\rBEGIN CATCH\rIF XACT_STATE() = 1 COMMIT;\rEND CATCH;\r" + newDoc("after"));
    EXPECT_TRUE(reply.errors().empty());
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "after"}));
}

TEST_F(ErrorClasses, NestedTryHandsAnErrorOfItsCatchToTheOuterCatch) {
    // 50010 goes to the inner CATCH, which selects it and throws 50011. A CATCH does not catch its
    // own errors, so that goes to the outer one; then the batch carries on with 'depois'. Each of
    // the three SELECTs gives one row.
    const auto reply =
        run("BEGIN TRY\rBEGIN TRY\rTHROW 50010, 'dentro', 1;\rEND TRY\rBEGIN CATCH\r"
            "SELECT ERROR_NUMBER();\rTHROW 50011, 'de novo', 1;\rEND CATCH\rEND TRY\r"
            "BEGIN CATCH\rSELECT ERROR_NUMBER(), ERROR_MESSAGE();\rEND CATCH\rSELECT 'depois';");
    EXPECT_TRUE(reply.errors().empty());
    const auto rows = reply.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], Value{std::int64_t{50010}});
    EXPECT_EQ(rows[1], (std::vector<Value>{std::int64_t{50011}, std::string("de novo")}));
    EXPECT_EQ(rows[2][0], Value{std::string("depois")});
}

TEST_F(ErrorClasses, RaiserrorForms) {
    // Severity 10 is sent as information and 11 as an error. The other rows break a rule and get a
    // different number: severity 19 without WITH LOG gives 2754, a message number that is not
    // defined 18054, and a THROW number below 50000 35100.
    const struct {
        const char* sql;
        std::vector<std::int32_t> errors;
        std::size_t infos;
    } cases[] = {
        {"RAISERROR('so aviso', 10, 1)", {}, 1},  {"RAISERROR('erro', 11, 1)", {50000}, 0},
        {"RAISERROR('grave', 19, 1)", {2754}, 0}, {"RAISERROR(50001, 16, 1)", {18054}, 0},
        {"THROW 100, 'baixo', 1", {35100}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto reply = run(c.sql);
        EXPECT_EQ(reply.errorNumbers(), c.errors);
        EXPECT_EQ(reply.all<ServerMessage>().size() - reply.errors().size(), c.infos);
    }
}

// Bytes of a varchar literal, NUL included, reach the store as written.
TEST_F(ErrorClasses, EveryByteOfALiteralReachesTheStore) {
    std::string message = "a";
    message += '\0';
    message += "b\x01\x1f\x7f\r\n\t'";
    std::string literal;
    // Inside a T-SQL literal a quote is written twice; the other bytes go in raw. All are below
    // 0x80, so the Windows-1252 conversion leaves them alone.
    for (char ch : message) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
    run(tryCatchForm(newDoc(literal), true));
    ASSERT_EQ(store.calls().size(), 1u);
    EXPECT_EQ(store.calls()[0].message, message);
}

// RAISERROR's substitution arguments, printf style, as SQL Server formats them.
TEST_F(ErrorClasses, RaiserrorSubstitutesItsArguments) {
    // A good format keeps 50000 and yields the finished text: %05d makes 42 into 00042. An
    // argument that is missing prints as (null) and surplus ones are ignored, but a wrong type or
    // an unknown specifier replaces the whole error with 2786 or 2787.
    const struct {
        const char* sql;
        std::int32_t number;
        std::string text;
    } cases[] = {
        {"RAISERROR('n=%d', 16, 1, 5)", 50000, "n=5"},
        {"RAISERROR('%s tem %i itens', 16, 1, 'lote', -3)", 50000, "lote tem -3 itens"},
        {"RAISERROR(N'%s', 16, 1, N'a\u00e7\u00e3o')", 50000, "a\u00e7\u00e3o"},
        {"RAISERROR('[%5d|%-5d|%05d|%+d]', 16, 1, 42, 42, 42, 42)", 50000, "[   42|42   |00042|+42]"},
        {"RAISERROR('%x %X %#x %o %u', 16, 1, 255, 255, 255, 8, 7)", 50000, "ff FF 0xff 10 7"},
        {"RAISERROR('[%.3s] [%6s]', 16, 1, 'abcdef', 'ab')", 50000, "[abc] [    ab]"},
        {"RAISERROR('%ld %hd', 16, 1, 1, 2)", 50000, "1 2"},
        {"RAISERROR('100%% de %d', 16, 1, 7)", 50000, "100% de 7"},
        {"RAISERROR('falta %d e %s', 16, 1, 1)", 50000, "falta 1 e (null)"},
        {"RAISERROR('sem argumentos', 16, 1, 1, 2)", 50000, "sem argumentos"},
        {"RAISERROR('%d', 16, 1, 'texto')", 2786,
         "The data type of substitution parameter 1 does not match the expected type of the format specification."},
        {"RAISERROR('%s', 16, 1, 5)", 2786,
         "The data type of substitution parameter 1 does not match the expected type of the format specification."},
        {"RAISERROR('%q', 16, 1, 5)", 2787, "Invalid format specification: '%q'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto reply = run(c.sql);
        ASSERT_EQ(reply.errors().size(), 1u);
        EXPECT_EQ(reply.errors()[0].number, c.number);
        EXPECT_EQ(reply.errors()[0].text, c.text);
    }
}

// @@ROWCOUNT is 0 after BEGIN TRANSACTION, COMMIT, USE, SET and RAISERROR, whatever came before.
TEST_F(ErrorClasses, StatementsThatResetRowCount) {
    const char* statements[] = {"BEGIN TRAN", "COMMIT", "SET NOCOUNT OFF", "USE msgstore", "RAISERROR('aviso', 10, 1)"};
    // All batches share one session, so the nesting count is 1 here, 2 after the loop's BEGIN TRAN
    // and 1 again after its COMMIT.
    run("BEGIN TRAN");  // for the COMMIT
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        // SELECT 1 sets @@ROWCOUNT to 1 first, so a 0 can only come from the statement in the
        // middle.
        const auto reply = run("SELECT 1;\r" + std::string(statement) + ";\rSELECT @@ROWCOUNT");
        const auto rows = reply.rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0], Value{std::int64_t{0}});
    }
    const auto reply = run("SELECT 1;\rSELECT @@ROWCOUNT");
    ASSERT_EQ(reply.rows().size(), 2u);
    EXPECT_EQ(reply.rows()[1][0], Value{std::int64_t{1}});
}

}  // namespace
}  // namespace sim::test
