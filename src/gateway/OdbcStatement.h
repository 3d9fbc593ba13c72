#pragma once
// What the query component does with its one statement handle.
#include "OdbcApi.h"

#include <string_view>

#include "gateway/QueryResult.h"

namespace gateway::odbc {

// Discards an open result, if any.
void closeCursor(SQLHSTMT statement);

// Runs a text of many statements and reads every result it yields, so that an
// error raised by any statement of the batch surfaces; throws DatabaseError.
void executeBatch(SQLHSTMT statement, std::string_view sqlCp1252);

// Runs a query and reads its first row (the first result set that has columns).
QueryResult openFirstRow(SQLHSTMT statement, std::string_view sqlCp1252);

}  // namespace gateway::odbc
