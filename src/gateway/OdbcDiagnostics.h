#pragma once
// Reading every diagnostic record off an ODBC handle.
#include "OdbcApi.h"

#include <string>
#include <vector>

#include "gateway/DatabaseError.h"

namespace gateway::odbc {

std::vector<DiagnosticRecord> readDiagnostics(SQLSMALLINT kind, SQLHANDLE handle);

// The handle's records as a DatabaseError; `fallback` when the handle holds none.
DatabaseError errorFrom(SQLSMALLINT kind, SQLHANDLE handle, const std::string& fallback);

}  // namespace gateway::odbc
