#pragma once
// The ODBC connection string for the message store.
#include <stdexcept>
#include <string>
#include <string_view>

#include "gateway/ConnectionSettings.h"

namespace gateway {

// TDS's largest packet; the server grants it or a smaller one. A submission of a hundred
// statements then goes out in two or three packets instead of a dozen of 4 KB, each of
// which costs the driver a poll and a send.
inline constexpr int kRequestedPacketSize = 32767;

// A value in ODBC's braces, a closing brace doubled: whatever it holds
// (';', '=', '}') it stays one value.
std::string odbcBraced(std::string_view value);

// A setting the driver cannot be handed unambiguously; what() is the log line
// (Windows-1252), naming the setting and never its value.
class UnquotableSetting : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// DRIVER first, then the server, database and SQL Server login; every value is
// written so that no value can add, drop or change a key, neither for the
// driver manager nor for the driver. Throws UnquotableSetting.
//
// Microsoft's driver reads ODBC's standard quoting (SERVER=host,port; Encrypt).
// FreeTDS reads a braced value up to the first "};" and undoes no doubled brace,
// while the driver manager in front of it reads the standard quoting: there each
// value goes braced or bare, whichever both read the same, and the password,
// last, may not hold both ';' and a '}' that ends a braced value early.
std::string connectionString(const ConnectionSettings& settings);

}  // namespace gateway
