// A long batch keeps the rules of a short one: nothing of it runs unless all of it compiles,
// and a run-time error in its middle ends work as its class says.
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

constexpr int kCalls = 1000;

// With one API user whose celular is no number, so that comparing it with a number fails.
class LongBatch : public EngineFixture {
protected:
    // The row must be there before a batch runs: with no celular value to convert, the comparison
    // with 5 would have nothing to fail on.
    LongBatch() {
        ApiUser user;
        user.celular = "sem numero";
        user.senhaApi = "x";
        store.addApiUser(user);
    }
};

// kCalls calls, with `inserted` in place of the call at `at` (kCalls: after the last).
std::string calls(int at, const std::string& inserted) {
    std::string out;
    for (int i = 0; i < kCalls; ++i) {
        // Exactly `at` calls precede the insertion: 500 puts it between m499 and m500, and 0 puts
        // it ahead of m0.
        if (i == at) out += inserted;
        out += newDoc("m" + std::to_string(i));
    }
    // The loop ends before i reaches kCalls, so an insertion after the last call is added here.
    if (at >= kCalls) out += inserted;
    return out;
}

// The statements must end with their own separator, because COMMIT is joined straight onto them.
// With no CATCH, the error's class and XACT_ABORT decide whether that COMMIT is reached.
std::string plain(const std::string& statements, bool xactAbort) {
    return std::string("SET XACT_ABORT ") + (xactAbort ? "ON" : "OFF") + ";\rBEGIN TRANSACTION;\r" + statements +
           "COMMIT TRANSACTION;";
}

// The tool's form: inside TRY, with a CATCH that rolls back and re-raises.
std::string tryCatch(const std::string& statements) {
    // THROW passes the original error number on to the client after the rollback, so the expected
    // numbers match those of the plain form.
    return "SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + statements +
           "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;";
}

TEST_F(LongBatch, AnErrorInItsLastStatementRunsNoneOfIt) {
    struct Case {
        const char* name;
        std::string sql;
        std::vector<std::int32_t> errors;
    };
    const std::string badCall = "exec cliente_NewDoc 1,,2;\r";
    // Errors are listed in the order the client hears them. The last two cases hold two mistakes
    // each and check which is reported: 207 in the first statement gives way to 102 after the last
    // call, so syntax is settled for the whole batch before column names matter.
    const std::vector<Case> cases = {
        {"syntax error after the calls", calls(kCalls, badCall), {102}},
        {"syntax error in the TRY block's last statement", tryCatch(calls(kCalls, badCall)), {102}},
        {"syntax error in the CATCH block", tryCatch(calls(0, "")) + "\rBEGIN CATCH THROW 1 END CATCH", {102}},
        {"syntax error in an IF branch at the end",
         plain(calls(kCalls, "IF @@TRANCOUNT > 0 BEGIN exec cliente_NewDoc 1,,2 END;\r"), false),
         {102}},
        {"unclosed quote at the end", calls(kCalls, "select 'sem fim"), {105, 102}},
        {"unclosed comment at the end", calls(kCalls, "/* sem fim"), {113}},
        {"bare THROW outside CATCH at the end", plain(calls(kCalls, "THROW;\r"), true), {10704}},
        {"invalid column at the end", calls(kCalls, "select nada from vexa_usuario;\r"), {207}},
        {"an unclosed quote at the end wins over a syntax error before it",
         calls(0, badCall) + "select 'sem fim",
         {105, 102}},
        {"a syntax error later wins over an invalid column",
         calls(0, "select nada from vexa_usuario;\r") + badCall,
         {102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // run() opens a new session when there is none, so XACT_ABORT or a transaction from the
        // previous case cannot carry over.
        session.reset();
        const auto reply = run(c.sql);
        EXPECT_EQ(reply.errorNumbers(), c.errors);
        EXPECT_TRUE(store.calls().empty());
        // An empty store could also mean that calls ran and were rolled back; the absence of
        // return statuses shows that no procedure ran.
        EXPECT_TRUE(reply.all<ReturnStatusEvent>().empty());
        EXPECT_EQ(reply.all<DoneInfo>().size(), 1u);
    }
}

TEST_F(LongBatch, ARunTimeErrorInItsMiddleEndsWorkAsItsClassSays) {
    struct Case {
        const char* name;
        std::string sql;
        std::vector<std::int32_t> errors;
        std::size_t stored;      // calls in the store afterwards
        std::size_t procedures;  // calls that ran
    };
    const int middle = kCalls / 2;
    const std::string unknown = "exec cliente_Nada 1;\r";                                   // statement-terminating
    const std::string raised = "RAISERROR('falhou', 16, 1);\r";                             // statement-terminating
    const std::string conversion = "SELECT codigo FROM vexa_usuario WHERE celular = 5;\r";  // batch-aborting
    // The two counts differ when work is undone: a call that ran has sent its return status even
    // if a rollback later removes it from the store.
    const std::size_t all = kCalls, none = 0, before = middle;
    // With RAISERROR in the plain form, the 500 calls after it still run and COMMIT keeps 1000,
    // even under XACT_ABORT ON. Inside TRY the same error jumps to CATCH, so 500 have run and none
    // stay.
    const std::vector<Case> cases = {
        {"unknown procedure, XACT_ABORT OFF", plain(calls(middle, unknown), false), {2812}, all, all},
        {"unknown procedure, XACT_ABORT ON", plain(calls(middle, unknown), true), {2812}, none, before},
        {"unknown procedure, TRY/CATCH", tryCatch(calls(middle, unknown)), {2812}, none, before},
        {"RAISERROR, XACT_ABORT OFF", plain(calls(middle, raised), false), {50000}, all, all},
        {"RAISERROR, XACT_ABORT ON", plain(calls(middle, raised), true), {50000}, all, all},
        {"RAISERROR, TRY/CATCH", tryCatch(calls(middle, raised)), {50000}, none, before},
        {"conversion, XACT_ABORT OFF", plain(calls(middle, conversion), false), {245}, none, before},
        {"conversion, TRY/CATCH", tryCatch(calls(middle, conversion)), {245}, none, before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.reset();
        // The store outlives the session and keeps what earlier cases committed, so the check is
        // on the difference: the first case leaves 1000 calls, and the second must add 0 to them.
        const auto earlier = store.calls().size();
        const auto reply = run(c.sql);
        EXPECT_EQ(reply.errorNumbers(), c.errors);
        EXPECT_EQ(store.calls().size() - earlier, c.stored);
        // The unknown procedure yields no status of its own: 1001 exec statements under XACT_ABORT
        // OFF give 1000.
        EXPECT_EQ(reply.all<ReturnStatusEvent>().size(), c.procedures);
    }
}

}  // namespace
}  // namespace sim::test
