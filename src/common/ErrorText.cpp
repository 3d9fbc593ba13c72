/*
 * Turns an errno value into Portuguese text for the user. Common file errors have fixed sentences,
 * and any other number falls through to a generic form that keeps the number.
 */
#include "common/ErrorText.h"

#include <cerrno>
#include <system_error>

namespace common {

Utf8Text errorText(int errorNumber) {
    switch (errorNumber) {
        case ENOENT: return "Arquivo ou diretório inexistente";
        // Shares the next case's text, as EMFILE does with ENFILE: the message does not tell the
        // two apart.
        case EACCES:
        case EPERM: return "Permissão negada";
        case EISDIR: return "É um diretório";
        case ENOTDIR: return "Um componente do caminho não é um diretório";
        case EIO: return "Erro de entrada/saída";
        case ENAMETOOLONG: return "Nome de arquivo muito longo";
        case ELOOP: return "Links simbólicos demais no caminho";
        case EMFILE:
        case ENFILE: return "Arquivos abertos demais";
        case EFBIG: return "O arquivo é grande demais";
        case EINTR: return "Leitura interrompida";
        case ENOSPC: return "Não há espaço no dispositivo";
        case EROFS: return "Sistema de arquivos somente para leitura";
        case EBADF: return "Descritor de arquivo inválido";
        case EEXIST: return "O arquivo já existe";
        case ENXIO: return "Dispositivo ou endereço inexistente";
        // On Linux, EPIPE (32) comes out as "Erro 32 (Broken pipe)"; the part in parentheses is
        // the library's wording, not Portuguese.
        default:
            return Utf8Text("Erro " + std::to_string(errorNumber) + " (" +
                            std::generic_category().message(errorNumber) + ")");
    }
}

}  // namespace common
