#include "OdbcStatement.h"

#include "OdbcApi.h"

#include <algorithm>
#include <vector>

#include "common/CodePage.h"
#include "common/SecretText.h"

#include "OdbcDiagnostics.h"
#include "OdbcText.h"

namespace gateway::odbc {
namespace {

constexpr SQLSMALLINT kNameSize = 256;
constexpr SQLLEN kDataChunk = 2048;  // SQLWCHARs per SQLGetData call

// A failure of the link or of the client itself: the statement has nothing more to give.
bool endsTheBatch(const std::vector<DiagnosticRecord>& records) {
    if (records.empty()) return true;
    for (const auto& record : records) {
        const auto& state = record.sqlState;
        if (state.starts_with("08") || state.starts_with("HY") || state.starts_with("IM")) return true;
    }
    return false;
}

// Keeps the error records of one result; returns false when the batch cannot go on.
bool collect(SQLHSTMT statement, SQLRETURN rc, std::vector<DiagnosticRecord>& errors) {
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) return true;
    if (rc == SQL_INVALID_HANDLE) {
        errors.push_back(DiagnosticRecord{"", 0, "Comando do banco em estado invalido", {}, {}, {}});
        return false;
    }
    auto records = readDiagnostics(SQL_HANDLE_STMT, statement);
    if (rc == SQL_SUCCESS_WITH_INFO) {
        // Some drivers report a server error next to a successful result.
        for (auto& record : records)
            if (isErrorRecord(record)) errors.push_back(std::move(record));
        return true;
    }
    const bool last = endsTheBatch(records);
    if (records.empty()) records.push_back(DiagnosticRecord{"", 0, "Erro do banco sem mensagem", {}, {}, {}});
    for (auto& record : records) errors.push_back(std::move(record));
    return !last;
}

std::string columnName(SQLHSTMT statement, SQLUSMALLINT column) {
    std::vector<SQLWCHAR> name(kNameSize);
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeColW(statement, column, name.data(), static_cast<SQLSMALLINT>(name.size()), &length,
                                   &type, &size, &digits, &nullable);
    if (SQL_SUCCEEDED(rc) && length >= static_cast<SQLSMALLINT>(name.size())) {
        name.resize(static_cast<std::size_t>(length) + 1);
        rc = SQLDescribeColW(statement, column, name.data(), static_cast<SQLSMALLINT>(name.size()), &length, &type,
                             &size, &digits, &nullable);
    }
    if (!SQL_SUCCEEDED(rc)) throw errorFrom(SQL_HANDLE_STMT, statement, "Falha ao descrever o campo do resultado");
    return cp1252FromWide(name.data(), static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)));
}

// Reads the column as text in chunks, so a value of any length comes whole.
std::optional<std::string> columnValue(SQLHSTMT statement, SQLUSMALLINT column) {
    std::vector<SQLWCHAR> buffer(static_cast<std::size_t>(kDataChunk));
    std::u16string value;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_WCHAR, buffer.data(),
                                        static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) throw errorFrom(SQL_HANDLE_STMT, statement, "Falha ao ler o campo do resultado");
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        const std::size_t room = buffer.size() - 1;
        const bool whole = indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) <= room;
        const std::size_t count = whole ? static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) : room;
        value.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
        if (whole) break;
    }
    return codepage::fromUtf16(value);
}

// With its length, so a NUL byte inside a literal reaches the server instead of ending the text.
SQLINTEGER textLength(const std::vector<SQLWCHAR>& terminated) {
    return static_cast<SQLINTEGER>(terminated.size() - 1);
}

}  // namespace

void closeCursor(SQLHSTMT statement) {
    SQLFreeStmt(statement, SQL_CLOSE);
}

void executeBatch(SQLHSTMT statement, std::string_view sqlCp1252) {
    closeCursor(statement);
    auto text = wideFromCp1252(sqlCp1252);
    std::vector<DiagnosticRecord> errors;
    SQLRETURN rc = SQLExecDirectW(statement, text.data(), textLength(text));
    bool goOn = collect(statement, rc, errors);
    // Every result, not only the first: a later statement's error is only reported here.
    while (goOn) {
        rc = SQLMoreResults(statement);
        if (rc == SQL_NO_DATA) break;
        goOn = collect(statement, rc, errors);
    }
    closeCursor(statement);
    if (!errors.empty()) throw DatabaseError(std::move(errors));
}

QueryResult openFirstRow(SQLHSTMT statement, std::string_view sqlCp1252) {
    closeCursor(statement);
    auto text = wideFromCp1252(sqlCp1252);
    std::vector<DiagnosticRecord> errors;
    SQLRETURN rc = SQLExecDirectW(statement, text.data(), textLength(text));
    common::wipeSecret(text);  // the API user query holds the password
    for (;;) {
        const bool goOn = collect(statement, rc, errors);
        if (!errors.empty() || !goOn) break;
        SQLSMALLINT columns = 0;
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(SQLNumResultCols(statement, &columns))) {
            // Not "no columns": a result that cannot be described is an error, not a skip.
            DatabaseError error = errorFrom(SQL_HANDLE_STMT, statement, "Falha ao contar os campos do resultado");
            closeCursor(statement);
            throw error;
        }
        if (rc != SQL_NO_DATA && columns > 0) {
            rc = SQLFetch(statement);
            if (rc == SQL_NO_DATA) {
                closeCursor(statement);
                return QueryResult{};
            }
            collect(statement, rc, errors);
            if (!errors.empty()) break;
            std::vector<QueryResult::Column> row;
            for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columns); ++column) {
                std::string name = columnName(statement, column);
                row.emplace_back(std::move(name), columnValue(statement, column));
            }
            closeCursor(statement);
            return QueryResult{std::move(row)};
        }
        rc = SQLMoreResults(statement);
        if (rc == SQL_NO_DATA) {
            closeCursor(statement);
            throw DatabaseError("A consulta nao devolveu registros");
        }
    }
    closeCursor(statement);
    throw DatabaseError(std::move(errors));
}

}  // namespace gateway::odbc
