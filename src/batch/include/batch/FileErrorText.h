#pragma once
#include "batch/FileError.h"
#include "common/Text.h"

namespace batch {

// The Portuguese text, in UTF-8, for a batch file that cannot be opened or read, with the
// path as the file system spells it and the error box's full stop. The window and the
// command line both say it this way. Only for errors that name a path.
common::Utf8Text fileErrorText(const FileError& error);
// Why a read failed, in Portuguese (UTF-8): "Erro de entrada/saída", ...
common::Utf8Text readFailureReason(int errorNumber);

}  // namespace batch
