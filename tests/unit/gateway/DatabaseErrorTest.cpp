/*
 * Pins how the diagnostic records of a failed database call become one exception, and how that
 * exception is then judged. The records are joined into a DatabaseError, whose numbers come from
 * the first of them. The client's own tags are cut from the front of message texts, and a record's
 * SQLSTATE decides whether it is an error or a notice. On that rests the last question, whether
 * the server refused the statements or the link failed with the result unknown.
 */
#include <gtest/gtest.h>

#include "gateway/DatabaseError.h"
#include "gateway/Submission.h"

#include <stdexcept>
#include <vector>

namespace {

using gateway::DatabaseError;
using gateway::DiagnosticRecord;

// Only the texts are joined; the rest is the first record's. In the second case 50001 with state 2
// stands, and the 1222 with state 56 of the third record is not reported. A state or severity the
// record lacks reads as 0.
TEST(DatabaseError, JoinsEveryMessageWithCrLfAndKeepsTheFirstOnesNumbers) {
    const struct {
        std::vector<DiagnosticRecord> records;
        std::string what;
        int number, state, severity;
        std::string sqlState;
        // Not filled from later records: in the last case the first has no procedure, so the "p"
        // of the second is not taken. Its empty text still counts as a line, hence the leading CR
        // LF.
        std::string procedure;
    } cases[] = {
        {{{"42000", 208, "Invalid object name 'x'.", 1, 16, "cliente_NewDoc"}},
         "Invalid object name 'x'.",
         208,
         1,
         16,
         "42000",
         "cliente_NewDoc"},
        {{{"42000", 50001, "first", 2, 16, {}},
          {"01000", 0, "second", {}, {}, {}},
          {"HY000", 1222, "third", 56, 16, {}}},
         "first\r\nsecond\r\nthird",
         50001,
         2,
         16,
         "42000",
         ""},
        {{{"08S01", 20004, "link lost", {}, {}, {}}}, "link lost", 20004, 0, 0, "08S01", ""},
        {{{"42000", 1, "", 1, 11, {}}, {"42000", 2, "b", 1, 11, "p"}}, "\r\nb", 1, 1, 11, "42000", ""},
    };
    for (const auto& c : cases) {
        const DatabaseError error(c.records);
        EXPECT_EQ(std::string(error.what()), c.what);
        EXPECT_EQ(error.number(), c.number);
        EXPECT_EQ(error.state(), c.state);
        EXPECT_EQ(error.severity(), c.severity);
        EXPECT_EQ(error.sqlState(), c.sqlState);
        EXPECT_EQ(error.procedure(), c.procedure);
        EXPECT_EQ(error.records().size(), c.records.size());
    }
}

// A message of the client's own has no server record behind it, so number and SQLSTATE stay at 0
// and empty.
TEST(DatabaseError, ClientMessageStandsAlone) {
    const DatabaseError error(std::string("Banco nao conectado"));
    EXPECT_STREQ(error.what(), "Banco nao conectado");
    EXPECT_EQ(error.number(), 0);
    EXPECT_EQ(error.sqlState(), "");
}

// Tags are cut from the front until something else is met: "[Driver Manager]" stays though
// "[unixODBC]" before it goes. A tag at the end or without its closing bracket is left alone.
TEST(WithoutClientPrefixes, StripsOnlyTheClientsTags) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"[FreeTDS][SQL Server]Login failed for user 'sa'.", "Login failed for user 'sa'."},
        {"[unixODBC][FreeTDS][SQL Server]Unable to connect to data source", "Unable to connect to data source"},
        {"[unixODBC][Driver Manager]Data source name not found", "[Driver Manager]Data source name not found"},
        {"[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Lock request time out period exceeded.",
         "Lock request time out period exceeded."},
        {"[a bracket of the server's own] text", "[a bracket of the server's own] text"},
        {"Plain text [FreeTDS]", "Plain text [FreeTDS]"},
        {"[FreeTDS", "[FreeTDS"},
        {"", ""},
        {"[FreeTDS][SQL Server]", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gateway::withoutClientPrefixes(c.in), c.out) << c.in;
}

// SQLSTATE classes 00 and 01 are success and warning. A record with an empty state counts as an
// error.
TEST(IsErrorRecord, InformationalClassesAreNotErrors) {
    const struct {
        std::string sqlState;
        bool error;
    } cases[] = {
        {"01000", false}, {"01004", false}, {"00000", false}, {"42000", true},
        {"HY000", true},  {"08S01", true},  {"23000", true},  {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gateway::isErrorRecord(DiagnosticRecord{c.sqlState, 0, "m", {}, {}, {}}), c.error) << c.sqlState;
}

// Which failures leave the client unable to tell whether a submission ran.
TEST(IsLinkFailure, OnlyAServerErrorRecordSaysTheStatementsWereRefused) {
    // One error record from the server is enough, even after a PRINT. A warning class does not
    // count, whatever its number, and neither does an error with an empty SQLSTATE, which comes
    // from the client itself.
    const struct {
        const char* name;
        std::vector<DiagnosticRecord> records;
        bool link;
    } cases[] = {
        {"RAISERROR from the procedure", {{"42000", 50001, "recusada", 1, 16, {}}}, false},
        {"PRINT then an error", {{"01000", 0, "aviso", {}, {}, {}}, {"23000", 2627, "chave", 1, 14, {}}}, false},
        {"communication link failure", {{"08S01", 0, "Communication link failure", {}, {}, {}}}, true},
        // What FreeTDS says when the socket closes before the reply: a warning class only.
        {"unexpected EOF, informational state", {{"01000", 20017, "Unexpected EOF from the server", {}, {}, {}}}, true},
        {"the client's own error", {{"", 0, "sem memoria", {}, {}, {}}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(gateway::isLinkFailure(DatabaseError(c.records)), c.link) << c.name;
    // An exception of another type says nothing about the server, so it too counts as a link
    // failure.
    EXPECT_TRUE(gateway::isLinkFailure(std::runtime_error("not a database error")));
}

}  // namespace
