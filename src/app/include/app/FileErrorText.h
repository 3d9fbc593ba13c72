#pragma once
#include <QString>

#include "batch/FileError.h"

namespace app {

// The error box's Portuguese text for a batch file that cannot be opened or read,
// with the path as the file system spells it (UTF-8), full stop included.
QString fileErrorText(const batch::FileError& error);

}  // namespace app
