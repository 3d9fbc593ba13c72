/*
 * Turns a FileError into Portuguese text: the step that failed with the quoted path, then a reason
 * chosen by the errno, closed by a full stop where the last byte calls for one.
 */
#include "batch/FileErrorText.h"

#include <cerrno>
#include <system_error>

#include "common/PathText.h"

namespace batch {

namespace {

std::string reasonText(int errorNumber) {
    switch (errorNumber) {
        case 0: return "O arquivo tem linhas demais";
        case ENOENT: return "Arquivo ou diretório inexistente";
        case EACCES: return "Permissão negada";
        case EISDIR: return "É um diretório";
        case ENOTDIR: return "Um componente do caminho não é um diretório";
        case EIO: return "Erro de entrada/saída";
        case ENAMETOOLONG: return "Nome de arquivo muito longo";
        case ELOOP: return "Links simbólicos demais no caminho";
        case EMFILE:
        case ENFILE: return "Arquivos abertos demais";
        case EFBIG: return "O arquivo é grande demais";
        case EINTR: return "Leitura interrompida";
        default:
            // Rare ones keep the system's own words, with the number to look it up by.
            return "Erro " + std::to_string(errorNumber) + " (" + std::generic_category().message(errorNumber) + ")";
    }
}

}  // namespace

// The stop is added when the last byte, taken as unsigned, is above '.' (46). "inexistente" gets
// one, but the default reason ends in ')' (41) and stays as it is. Without the cast, a UTF-8 byte
// of 0x80 or more could compare as negative.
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
