// Driver answers no server can be made to give: this executable defines the ODBC
// calls a query makes, so the linker takes them in place of the driver manager's.
#include <gtest/gtest.h>

#include <sqlext.h>
#include <sqlucode.h>

#include <string>
#include <vector>

#include "OdbcStatement.h"
#include "gateway/DatabaseError.h"

namespace {

struct FakeRecord {
    std::u16string sqlState;
    SQLINTEGER native;
    std::u16string message;
};

// What the fake driver answers; one statement at a time, so one script.
struct Script {
    SQLRETURN numResultCols = SQL_SUCCESS;
    std::vector<FakeRecord> diagnostics;
    bool cursorClosed = false;
};
Script script;

SQLHSTMT fakeStatement() {
    return reinterpret_cast<SQLHSTMT>(&script);
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT option) {
    if (option == SQL_CLOSE) script.cursorClosed = true;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT, SQLWCHAR*, SQLINTEGER) {
    script.cursorClosed = false;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT* columns) {
    // A failing driver leaves the count as it found it, which reads as "no columns".
    if (script.numResultCols == SQL_SUCCESS) *columns = 1;
    return script.numResultCols;
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT) {
    return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT, SQLHANDLE, SQLSMALLINT number, SQLWCHAR* state, SQLINTEGER* native,
                                 SQLWCHAR* text, SQLSMALLINT room, SQLSMALLINT* length) {
    if (number < 1 || static_cast<std::size_t>(number) > script.diagnostics.size()) return SQL_NO_DATA;
    const FakeRecord& record = script.diagnostics[static_cast<std::size_t>(number) - 1];
    std::copy(record.sqlState.begin(), record.sqlState.end(), state);
    state[record.sqlState.size()] = 0;
    *native = record.native;
    const std::size_t shown = std::min(record.message.size(), static_cast<std::size_t>(room) - 1);
    std::copy_n(record.message.begin(), shown, text);
    text[shown] = 0;
    *length = static_cast<SQLSMALLINT>(record.message.size());
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                                   SQLSMALLINT*) {
    return SQL_ERROR;  // no SQL Server fields: the records carry no state or severity
}

}  // extern "C"

namespace {

TEST(OpenFirstRow, AColumnCountTheDriverCannotGiveIsADatabaseError) {
    const struct {
        const char* name;
        SQLRETURN rc;
        std::vector<FakeRecord> diagnostics;
        std::string message, sqlState;
    } cases[] = {
        {"driver's diagnostics",
         SQL_ERROR,
         {{u"HY000", 0, u"[FreeTDS][SQL Server]Erro de protocolo"}, {u"08S01", 20017, u"[FreeTDS]Leitura falhou"}},
         "Erro de protocolo\r\nLeitura falhou",
         "HY000"},
        {"no diagnostics", SQL_ERROR, {}, "Falha ao contar os campos do resultado", ""},
        {"invalid handle", SQL_INVALID_HANDLE, {}, "Falha ao contar os campos do resultado", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script = Script{c.rc, c.diagnostics};
        try {
            gateway::odbc::openFirstRow(fakeStatement(), "select nome from vexa_usuario");
            ADD_FAILURE() << "no error";
        } catch (const gateway::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.sqlState(), c.sqlState);
            EXPECT_EQ(e.records().size(), std::max<std::size_t>(c.diagnostics.size(), 1));
        }
        EXPECT_TRUE(script.cursorClosed);
    }
}

}  // namespace
