#pragma once
// The window's edge: the core's Windows-1252 texts to and from Qt's strings.
#include <string>
#include <string_view>

#include <QString>

namespace app {

QString fromCp1252(std::string_view text);
// Converts by table straight onto the end of `to`.
void appendCp1252(QString& to, std::string_view text);
// A character outside the code page becomes '?'.
std::string toCp1252(const QString& text);

}  // namespace app
