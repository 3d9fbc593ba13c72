/*
 * Converts text between byte strings and ODBC's wide buffers: outgoing buffers end in a zero unit,
 * while incoming text is taken by explicit length and needs no terminator.
 */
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

// One pass from the bytes straight into the buffer the driver takes.
std::vector<SQLWCHAR> wideFromCp1252(std::string_view cp1252) {
    // The extra element keeps the vector's zero fill as terminator: two bytes give three units.
    std::vector<SQLWCHAR> out(cp1252.size() + 1);
    for (std::size_t i = 0; i < cp1252.size(); ++i) out[i] = codepage::utf16Unit(cp1252[i]);
    return out;
}

std::vector<SQLWCHAR> wideFromUtf8(std::string_view utf8) {
    return terminated(codepage::utf8ToUtf16(common::Utf8View(utf8)));
}

std::string cp1252FromWide(const SQLWCHAR* text, std::size_t length) {
    const std::u16string utf16(text, text + length);
    return codepage::fromUtf16(utf16);
}

}  // namespace gateway::odbc
