#pragma once
// The ODBC connection string for the message store.
#include <string>
#include <string_view>

#include "gateway/ConnectionSettings.h"

namespace gateway {

// A value in ODBC's braces, a closing brace doubled: whatever it holds
// (';', '=', '}') it stays one value.
std::string odbcBraced(std::string_view value);

// DRIVER first, then the server, database and SQL Server login, every value braced.
// FreeTDS's keys for a FreeTDS driver, Microsoft's (SERVER=host,port; Encrypt) otherwise.
std::string connectionString(const ConnectionSettings& settings);

}  // namespace gateway
