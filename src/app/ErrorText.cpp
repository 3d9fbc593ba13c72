/*
 * Shapes error text and derives a title from the executable's name.
 */
#include "app/ErrorText.h"

#include <QFileInfo>

namespace app {

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // Letters, digits and accented bytes sort above '.', so "falha" gains one; "falha!" stays.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

QString defaultApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Cuts at the first dot: "REMESSA.bin.exe" becomes "Remessa".
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

}  // namespace app
