#include "app/FileErrorText.h"

#include <QByteArray>

#include "batch/FileErrorText.h"

namespace app {

QString fileErrorText(const batch::FileError& error) {
    // The path's bytes are decoded as the file dialog encodes them.
    return QString::fromUtf8(QByteArray::fromStdString(batch::fileErrorText(error).bytes()));
}

}  // namespace app
