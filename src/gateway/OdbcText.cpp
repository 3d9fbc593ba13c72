#include "OdbcText.h"

#include "common/CodePage.h"

namespace gateway::odbc {
namespace {

std::vector<SQLWCHAR> terminated(std::u16string_view utf16) {
    std::vector<SQLWCHAR> out(utf16.begin(), utf16.end());
    out.push_back(0);
    return out;
}

}  // namespace

std::vector<SQLWCHAR> wideFromCp1252(std::string_view cp1252) { return terminated(codepage::toUtf16(cp1252)); }

std::vector<SQLWCHAR> wideFromUtf8(std::string_view utf8) { return terminated(codepage::utf8ToUtf16(utf8)); }

std::string cp1252FromWide(const SQLWCHAR* text, std::size_t length) {
    const std::u16string utf16(text, text + length);
    return codepage::fromUtf16(utf16);
}

}  // namespace gateway::odbc
