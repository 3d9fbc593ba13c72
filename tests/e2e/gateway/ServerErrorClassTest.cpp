// The message store's error classes as the driver meets them: the transaction form with
// TRY/CATCH stores nothing of a failed batch and passes the original error on.
#include "GatewaySim.h"
#include "gateway/Literals.h"

namespace e2e {
namespace {

using ServerErrorClasses = GatewaySim;

// Equals phoneOf(60), "5511" followed by 900000060, so a fault set on this phone hits exactly the
// 60th statement of the batch.
const std::string kRefusedPhone = "5511900000060";

std::string phoneOf(int n) {
    return "5511" + std::to_string(900000000 + n);
}

// Statements for 100 phones; the 60th is replaced by `sixtieth` when given.
std::string hundredStatements(const std::string& sixtieth = {}) {
    std::string out;
    for (int n = 1; n <= 100; ++n) {
        // A replacement goes in verbatim and so must bring its own "\r"; the other 99 statements
        // stay the same.
        if (n == 60 && !sixtieth.empty()) out += sixtieth;
        else out += gateway::NewDocStatement(12, 7, "0", "Mensagem " + std::to_string(n), phoneOf(n), "L") + "\r";
    }
    return out;
}

// COMMIT follows the statements directly, so they must end with their own separator. The CATCH
// block rolls back only if a transaction is still open, since ROLLBACK without one is itself an
// error, and the bare THROW then raises the caught error again with its number and text.
std::string withTryCatch(const std::string& statements) {
    return "SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + statements +
           "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;";
}

std::string withoutTryCatch(const std::string& statements) {
    return "SET XACT_ABORT ON;\rBEGIN TRANSACTION;\r" + statements + "\rCOMMIT TRANSACTION;";
}

// Asks on the store's own connection, because @@TRANCOUNT is counted per session; 0 means the
// batch left no transaction open.
std::int64_t tranCount(gateway::MessageStore& store) {
    return store.open("SELECT @@TRANCOUNT").integerAt(0);
}

TEST_F(ServerErrorClasses, TryCatchFormStoresAllOrNothingAndPassesTheErrorOn) {
    const struct {
        const char* what;
        std::string sixtieth;  // empty: the refused phone's own statement
        std::int32_t number;
        std::string text;
    } cases[] = {
        {"RAISERROR in the procedure", "", 50000, "Recusado pelo servidor"},
        {"a send date that does not convert",
         gateway::NewDocStatement(12, 7, "'31/02/2030 25:00'", "m", phoneOf(60), "L") + "\r", 8114,
         "Error converting data type varchar to datetime."},
        {"text for an integer", "exec cliente_NewDoc 'doze',7,0,'N','N','x','1','L',8,'','L','N';\r", 8114,
         "Error converting data type varchar to int."},
        {"unknown procedure", "exec cliente_Nada 1;\r", 2812, "Could not find stored procedure 'cliente_Nada'."},
    };
    connect();
    // Stays set through all the cases. The bad date also carries this phone, yet 8114 is expected
    // rather than 50000: the conversion fails before the refusal.
    server().faults().failPhone(kRefusedPhone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            store->execute(withTryCatch(hundredStatements(c.sixtieth)));
            // Not FAIL(), which would return from the test and skip the remaining cases.
            ADD_FAILURE() << "no error passed on";
        } catch (const gateway::DatabaseError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.what(), c.text);
        }
        // The 59 statements ahead of the failing one must be undone too.
        EXPECT_TRUE(server().store().calls().empty());
        EXPECT_EQ(tranCount(*store), 0);
    }
    server().faults().clear();
    // Same connection as the failed batches, so this also shows that they left the session usable.
    store->execute(withTryCatch(hundredStatements()));
    EXPECT_EQ(server().store().calls().size(), 100u);
}

// Without TRY/CATCH, RAISERROR leaves XACT_ABORT ON alone: COMMIT keeps the other 99.
TEST_F(ServerErrorClasses, RaiserrorWithoutTryCatchLetsCommitKeepTheRest) {
    connect();
    server().faults().failPhone(kRefusedPhone);
    // The error reaches the caller even though the batch went on to commit.
    EXPECT_THROW(store->execute(withoutTryCatch(hundredStatements())), gateway::DatabaseError);
    const auto calls = server().store().calls();
    EXPECT_EQ(calls.size(), 99u);
    for (const auto& call : calls) EXPECT_NE(call.phone, kRefusedPhone);
    EXPECT_EQ(tranCount(*store), 0);
}

}  // namespace
}  // namespace e2e
