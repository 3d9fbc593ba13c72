// Reading the settings file, which holds the login's password.
#include <cerrno>

#include "common/CodePage.h"
#include "common/ErrorText.h"
#include "common/FileDescriptor.h"
#include "common/Files.h"
#include "common/PathText.h"
#include "common/SecretText.h"
#include "gateway/ConnectionSettings.h"

namespace gateway {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

// A failure here returns no settings and one problem line; otherwise the outcome is parseSettings'
// own, which may be a problem too.
SettingsLoad loadSettingsFile(const std::filesystem::path& file) {
    const common::Cp1252Text shown = codepage::fromUtf8(common::pathText(file));
    // Checked on the open descriptor, so the file cannot be swapped between check and read.
    common::FileDescriptor fd(common::openForReading(file, true));
    if (fd.get() < 0) {
        // Saved at once, since building the messages below makes calls that may change errno.
        const int error = errno;
        // ENOTDIR means a parent in the path is not a directory, so the file is equally absent.
        if (error == ENOENT || error == ENOTDIR)
            return {std::nullopt, "ERRO: arquivo de configuracao do banco nao encontrado; esperado em " + shown};
        return {std::nullopt, "ERRO: nao foi possivel abrir o arquivo de configuracao " + shown + " (" +
                                  codepage::fromUtf8(common::errorText(error)) + ")"};
    }
    const auto status = common::statusOf(fd.get());
    if (!status || !status->regular)
        return {std::nullopt, "ERRO: o arquivo de configuracao " + shown + " nao e um arquivo comum"};
    if (common::accessByOthers(fd.get()))
        return {std::nullopt, "ERRO: o arquivo de configuracao " + shown +
                                  " pode ser lido ou alterado por outros usuarios; deixe-o so para o dono com " +
                                  common::Cp1252Text(common::ownerOnlyFix(shown.bytes()))};

    std::string text;
    char chunk[kReadChunk];
    // A read may come up short, so only 0 ends the loop: 5000 bytes can arrive as 4096, then 904,
    // then 0.
    for (;;) {
        const std::ptrdiff_t got = common::readSome(fd.get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0)
            return {std::nullopt, "ERRO: nao foi possivel ler o arquivo de configuracao " + shown + " (" +
                                      codepage::fromUtf8(common::errorText(errno)) + ")"};
        text.append(chunk, static_cast<std::size_t>(got));
    }
    // The buffer still holds the last bytes read, and the password may be among them.
    common::wipeBytes(chunk, sizeof chunk);
    SettingsLoad load = parseSettings(text, shown);
    // Wiped only after parsing, which reads this text; the settings hold strings of their own.
    common::wipeSecret(text);
    return load;
}

}  // namespace gateway
