/*
 * Reads the diagnostic records of an ODBC handle and turns them into DiagnosticRecord values or a
 * DatabaseError. Each record is fetched by number, its text is converted to code page 1252 without
 * the client tags, and the server's own fields are added where the driver knows them. The records
 * belong to the last call on the handle, so they must be read before another call replaces them.
 */
#include "OdbcDiagnostics.h"

#include "OdbcApi.h"

#include <algorithm>

#include "OdbcText.h"

namespace gateway::odbc {
namespace {

// SQL Server's own diagnostic fields (Microsoft's driver-specific identifiers).
constexpr SQLSMALLINT kDiagServerMessageState = -1150;
constexpr SQLSMALLINT kDiagServerSeverity = -1151;
constexpr SQLSMALLINT kDiagServerProcedure = -1153;
constexpr SQLSMALLINT kProcedureNameSize = 130;  // sysname's 128 characters and a terminator
// Counted in characters; a longer message costs a second call.
constexpr SQLSMALLINT kFirstMessageSize = 512;
constexpr std::size_t kSqlStateSize = 6;

// Returns no value when the driver refuses the field, so a missing field stays distinct from a
// real zero.
std::optional<std::int32_t> integerField(SQLSMALLINT kind, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field) {
    SQLINTEGER value = 0;
    // A length in bytes: FreeTDS, through unixODBC, refuses the SQL_IS_INTEGER form.
    const SQLRETURN rc =
        SQLGetDiagFieldW(kind, handle, record, field, &value, static_cast<SQLSMALLINT>(sizeof value), nullptr);
    if (rc != SQL_SUCCESS) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A driver that does not know the field (FreeTDS has no procedure name) leaves the text empty.
std::string textField(SQLSMALLINT kind, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field) {
    SQLWCHAR text[kProcedureNameSize] = {};
    SQLSMALLINT bytes = 0;
    // This call takes the buffer size in bytes, while SQLGetDiagRecW below takes it in characters.
    const SQLRETURN rc =
        SQLGetDiagFieldW(kind, handle, record, field, text, static_cast<SQLSMALLINT>(sizeof text), &bytes);
    if (!SQL_SUCCEEDED(rc)) return {};
    // The length comes from the terminator, not from the reported byte count, and is capped at
    // 129.
    std::size_t length = 0;
    while (length < kProcedureNameSize - 1 && text[length] != 0) ++length;
    return cp1252FromWide(text, length);
}

}  // namespace

// Records are numbered from 1, and the first call that does not succeed ends the list. A null
// handle gives an empty one.
std::vector<DiagnosticRecord> readDiagnostics(SQLSMALLINT kind, SQLHANDLE handle) {
    std::vector<DiagnosticRecord> records;
    if (handle == SQL_NULL_HANDLE) return records;
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[kSqlStateSize] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(kFirstMessageSize);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(kind, handle, number, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        // The length leaves out the terminator, so 512 characters already do not fit in 512
        // places; the second call then gets 513.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(kind, handle, number, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        // Keeps the count between 0 and the buffer size less its terminator, whatever length the
        // driver reports.
        const std::size_t shown =
            std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), text.size() - 1);
        DiagnosticRecord record;
        std::size_t stateLength = 0;
        while (stateLength < kSqlStateSize - 1 && state[stateLength] != 0) ++stateLength;
        record.sqlState = cp1252FromWide(state, stateLength);
        record.number = static_cast<std::int32_t>(native);
        record.message = withoutClientPrefixes(cp1252FromWide(text.data(), shown));
        const auto messageState = integerField(kind, handle, number, kDiagServerMessageState);
        // If this field is missing, an answer of 16 to the state field is stored as severity 16
        // and the state stays unset.
        record.severity = integerField(kind, handle, number, kDiagServerSeverity);
        // FreeTDS knows no severity field and answers the state field with the message's class.
        if (record.severity) record.state = messageState;
        else record.severity = messageState;
        record.procedure = textField(kind, handle, number, kDiagServerProcedure);
        records.push_back(std::move(record));
    }
    return records;
}

// The fallback becomes a client-side error with number 0 and no SQLSTATE.
DatabaseError errorFrom(SQLSMALLINT kind, SQLHANDLE handle, const std::string& fallback) {
    auto records = readDiagnostics(kind, handle);
    if (records.empty()) return DatabaseError(fallback);
    return DatabaseError(std::move(records));
}

}  // namespace gateway::odbc
