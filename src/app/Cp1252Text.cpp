/*
 * Converts between Windows-1252 bytes and Qt's UTF-16 strings.
 */
#include "app/Cp1252Text.h"

#include "gateway/CodePage.h"

namespace app {

QString fromCp1252(std::string_view text)
{
    return QString::fromStdU16String(codepage::toUtf16(text));
}

std::string toCp1252(const QString& text)
{
    // Views the string's units in place; the explicit size keeps embedded nulls.
    return codepage::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                   static_cast<std::size_t>(text.size())));
}

}  // namespace app
