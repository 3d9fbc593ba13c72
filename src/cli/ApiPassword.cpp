/*
 * Finds the API user's password in one of three places, tried in a fixed order: the named file,
 * the environment variable, then a prompt without echo. The first one present decides: a file that
 * was named but is refused throws PasswordError instead of falling through to the next. readLine()
 * and prompt() both reserve room before the first character arrives.
 */
#include "cli/ApiPassword.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/TerminalCharset.h"
#include "common/FileDescriptor.h"
#include "common/Files.h"
#include "common/PathText.h"
#include "common/SecretText.h"
#include "common/Terminal.h"

namespace cli {

namespace {

constexpr std::size_t kRoomForALine = 256;  // growing it would leave copies of the start in freed memory

// Reads up to the first line end (or the end); nothing past the first line is kept.
std::string readLine(int fd) {
    std::string line;
    line.reserve(kRoomForALine);
    char c = 0;
    for (;;) {
        const std::ptrdiff_t got = common::readSome(fd, &c, 1);
        if (got <= 0 || c == '\n') break;
        line += c;
    }
    c = 0;
    // A file written with CR LF ends gives the same password as one with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string prompt() {
    std::string password;
    password.reserve(kRoomForALine);
    switch (common::readHiddenLine(forTerminal("Senha do usuário da API: "), password)) {
        case common::HiddenRead::Read: return password;
        case common::HiddenRead::NoTerminal:
            throw PasswordError{"sem senha: use --senha-arquivo ARQ, a variável " + std::string(kPasswordVariable) +
                                " ou rode num terminal"};
        // Leaves the switch for the throw below, which also ends the function for a value outside
        // the cases.
        case common::HiddenRead::EchoStays: break;
    }
    throw PasswordError{"o terminal não permite desligar o eco da senha"};
}

}  // namespace

std::string readPasswordFile(const std::string& path) {
    const common::FileDescriptor file(common::openForReading(common::pathFromText(path)));
    if (file.get() < 0) throw PasswordError{"não abre o arquivo de senha " + path + ": " + std::strerror(errno)};
    // Status and access are asked of the open descriptor, so they concern the very file read below
    // even if the path is replaced meanwhile.
    const auto status = common::statusOf(file.get());
    if (!status || !status->regular) throw PasswordError{"o arquivo de senha " + path + " não é um arquivo comum"};
    // As OpenSSH does for keys: a secret others could read is no secret.
    if (const auto others = common::accessByOthers(file.get()))
        throw PasswordError{"o arquivo de senha " + path + " pode ser lido ou alterado por outros (" + *others +
                            "); use: " + common::ownerOnlyFix(path)};
    return readLine(file.get());
}

std::string obtainPassword(const std::optional<std::string>& passwordFile) {
    if (passwordFile) return readPasswordFile(*passwordFile);
    if (auto password = common::takeSecretVariable(kPasswordVariable)) return std::move(*password);
    return prompt();
}

}  // namespace cli
