/*
 * Collects the diagnostic records an ODBC handle holds after a call and packs them into
 * exceptions. readDiagnostics walks the records by number, converts state and message to
 * Windows-1252, strips client tags, and adds SQL Server's own state and severity where the driver
 * offers them. errorFrom wraps that list, or a fallback text when it is empty. Another ODBC call
 * on the same handle can replace the records, so they have to be read first.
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
constexpr SQLSMALLINT kFirstMessageSize = 512;
// Five characters and the terminator.
constexpr std::size_t kSqlStateSize = 6;

// Empty when the driver does not supply the field, which DatabaseError's accessors report as 0.
std::optional<std::int32_t> integerField(SQLSMALLINT kind, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field) {
    SQLINTEGER value = 0;
    const SQLRETURN rc = SQLGetDiagFieldW(kind, handle, record, field, &value, SQL_IS_INTEGER, nullptr);
    if (rc != SQL_SUCCESS) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<DiagnosticRecord> readDiagnostics(SQLSMALLINT kind, SQLHANDLE handle) {
    std::vector<DiagnosticRecord> records;
    if (handle == SQL_NULL_HANDLE) return records;
    // Records are numbered from 1; asking past the last one returns SQL_NO_DATA and ends the loop.
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[kSqlStateSize] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(kFirstMessageSize);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(kind, handle, number, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        // length leaves out the terminator, so 512 characters do not fit in a buffer of 512: the
        // record is read again with 513.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(kind, handle, number, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        const std::size_t shown =
            std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), text.size() - 1);
        DiagnosticRecord record;
        std::size_t stateLength = 0;
        while (stateLength < kSqlStateSize - 1 && state[stateLength] != 0) ++stateLength;
        record.sqlState = cp1252FromWide(state, stateLength);
        record.number = static_cast<std::int32_t>(native);
        record.message = withoutClientPrefixes(cp1252FromWide(text.data(), shown));
        record.state = integerField(kind, handle, number, kDiagServerMessageState);
        record.severity = integerField(kind, handle, number, kDiagServerSeverity);
        records.push_back(std::move(record));
    }
    return records;
}

DatabaseError errorFrom(SQLSMALLINT kind, SQLHANDLE handle, const std::string& fallback) {
    auto records = readDiagnostics(kind, handle);
    if (records.empty()) return DatabaseError(fallback);
    return DatabaseError(std::move(records));
}

}  // namespace gateway::odbc
