#pragma once
// Windows-1252 text to and from the driver's 16-bit SQLWCHAR.
#include "OdbcApi.h"

#include <string>
#include <string_view>
#include <vector>

namespace gateway::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the W functions need a 16-bit SQLWCHAR");

// Null-terminated, for the W functions.
std::vector<SQLWCHAR> wideFromCp1252(std::string_view cp1252);
std::vector<SQLWCHAR> wideFromUtf8(std::string_view utf8);
std::string cp1252FromWide(const SQLWCHAR* text, std::size_t length);

}  // namespace gateway::odbc
