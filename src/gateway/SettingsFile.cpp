// Reading the settings file, which holds the login's password.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/CodePage.h"
#include "gateway/ConnectionSettings.h"
#include "common/FileDescriptor.h"
#include "common/SecretText.h"

namespace gateway {
namespace {

constexpr mode_t kGroupAndOthers = 077;
constexpr std::size_t kReadChunk = 4096;

}  // namespace

SettingsLoad loadSettingsFile(const std::filesystem::path& file) {
    const std::string shown = codepage::fromUtf8(file.string());
    // Checked on the open descriptor, so the file cannot be swapped between check and read.
    common::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {std::nullopt, "ERRO: arquivo de configuracao do banco nao encontrado; esperado em " + shown};
        return {std::nullopt, "ERRO: nao foi possivel abrir o arquivo de configuracao " + shown + " (" +
                                  codepage::fromUtf8(std::strerror(error)) + ")"};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {std::nullopt, "ERRO: o arquivo de configuracao " + shown + " nao e um arquivo comum"};
    if ((status.st_mode & kGroupAndOthers) != 0)
        return {std::nullopt, "ERRO: o arquivo de configuracao " + shown +
                                  " pode ser lido ou alterado por outros usuarios; deixe-o so para o dono com chmod 600 " +
                                  shown};

    std::string text;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return {std::nullopt, "ERRO: nao foi possivel ler o arquivo de configuracao " + shown + " (" +
                                      codepage::fromUtf8(std::strerror(errno)) + ")"};
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::explicit_bzero(chunk, sizeof chunk);
    SettingsLoad load = parseSettings(text, shown);
    common::wipeSecret(text);
    return load;
}

}  // namespace gateway
