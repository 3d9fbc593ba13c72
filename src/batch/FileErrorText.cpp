#include "batch/FileErrorText.h"

#include "common/ErrorText.h"
#include "common/PathText.h"

namespace batch {

namespace {

common::Utf8Text reasonText(int errorNumber) {
    return errorNumber == 0 ? "O arquivo tem linhas demais" : common::errorText(errorNumber);
}

}  // namespace

common::Utf8Text readFailureReason(int errorNumber) {
    return reasonText(errorNumber);
}

common::Utf8Text fileErrorText(const FileError& error) {
    const std::string_view what =
        error.step() == FileError::Step::Open ? "Não foi possível abrir o arquivo" : "Não foi possível ler o arquivo";
    common::Utf8Text text = common::Utf8Text(common::Utf8View(what)) + " \"" + common::pathText(error.path()) + "\". " +
                            reasonText(error.errorNumber());
    // The default error box's full-stop rule.
    if (!text.empty() && static_cast<unsigned char>(text.bytes().back()) > '.') text += '.';
    return text;
}

}  // namespace batch
