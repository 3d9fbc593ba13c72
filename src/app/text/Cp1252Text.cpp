/*
 * Maps Windows-1252 bytes to Qt strings through a 256-entry table, and leaves the way back to the
 * code-page module. Both functions that build a QString share that table, which is made on first
 * use.
 */
#include "text/Cp1252Text.h"

#include <array>

#include "common/CodePage.h"

namespace app {

namespace {

// The code page's 256 characters, taken once from the one code-page module.
const std::array<char16_t, 256>& unitTable() {
    static const std::array<char16_t, 256> table = [] {
        std::string bytes(256, '\0');
        for (int b = 0; b < 256; ++b) bytes[static_cast<std::size_t>(b)] = static_cast<char>(b);
        const std::u16string units = codepage::toUtf16(bytes);
        std::array<char16_t, 256> result{};
        // The copy goes by position, so each byte must yield exactly one UTF-16 unit for its value
        // to be its index.
        std::copy(units.begin(), units.end(), result.begin());
        return result;
    }();
    return table;
}

}  // namespace

void appendCp1252(QString& to, std::string_view text) {
    const std::array<char16_t, 256>& table = unitTable();
    const qsizetype start = to.size();
    to.resize(start + static_cast<qsizetype>(text.size()));
    QChar* out = to.data() + start;
    // Without the cast, byte 0xE9 would index as -23 where char is signed.
    for (const char c : text) *out++ = QChar(table[static_cast<unsigned char>(c)]);
}

QString fromCp1252(std::string_view text) {
    QString result;
    appendCp1252(result, text);
    return result;
}

std::string toCp1252(const QString& text) {
    return codepage::fromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

}  // namespace app
