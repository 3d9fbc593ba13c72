#include "batch/FileErrorText.h"

#include "common/ErrorText.h"
#include "common/PathText.h"

namespace batch {

namespace {

std::string reasonText(int errorNumber) {
    return errorNumber == 0 ? "O arquivo tem linhas demais" : common::errorText(errorNumber);
}

}  // namespace

std::string readFailureReason(int errorNumber) {
    return reasonText(errorNumber);
}

std::string fileErrorText(const FileError& error) {
    const char* what =
        error.step() == FileError::Step::Open ? "Não foi possível abrir o arquivo" : "Não foi possível ler o arquivo";
    std::string text =
        std::string(what) + " \"" + common::pathText(error.path()) + "\". " + reasonText(error.errorNumber());
    // The default error box's full-stop rule.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

}  // namespace batch
