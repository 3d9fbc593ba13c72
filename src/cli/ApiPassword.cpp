#include "cli/ApiPassword.h"

#include <cerrno>
#include <string_view>

#include "cli/TerminalCharset.h"
#include "common/ErrorText.h"
#include "common/FileDescriptor.h"
#include "common/Files.h"
#include "common/PathText.h"
#include "common/SecretText.h"
#include "common/TemporaryFolder.h"
#include "common/Terminal.h"

namespace cli {

namespace {

constexpr std::size_t kRoomForALine = 256;  // growing it would leave copies of the start in freed memory

struct Line {
    std::string text;
    bool anything = false;  // a byte came, a line end at least
    int error = 0;          // errno of a failed read
};

// Reads byte by byte up to the first line end (or the end), so nothing past the first
// line is taken from a pipe the batch or a script still needs.
Line readLine(int fd) {
    Line line;
    line.text.reserve(kRoomForALine);
    char c = 0;
    for (;;) {
        const std::ptrdiff_t got = common::readSome(fd, &c, 1);
        if (got < 0) line.error = errno;
        if (got <= 0) break;
        line.anything = true;
        if (c == '\n') break;
        line.text += c;
    }
    c = 0;
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    return line;
}

std::string prompt() {
    std::string password;
    password.reserve(kRoomForALine);
    switch (common::readHiddenLine(forTerminal("Senha do usuário da API: "), password)) {
        case common::HiddenRead::Read: return password;
        case common::HiddenRead::NoTerminal:
            throw PasswordError{"sem senha: use --senha-arquivo ARQ, --senha-stdin, --senha-fd N, a variável " +
                                std::string(kPasswordVariable) + " ou rode num terminal"};
        case common::HiddenRead::EchoStays: break;
    }
    throw PasswordError{"o terminal não permite desligar o eco da senha"};
}

}  // namespace

std::string readPasswordFile(const std::string& path) {
    const common::FileDescriptor file(common::openForReading(common::pathFromText(common::Utf8View(path))));
    if (file.get() < 0)
        throw PasswordError{"não foi possível abrir o arquivo de senha " + path + ": " +
                            common::errorText(errno).bytes()};
    const auto status = common::statusOf(file.get());
    if (!status || !status->regular) throw PasswordError{"o arquivo de senha " + path + " não é um arquivo comum"};
    // As OpenSSH does for keys: a secret others could read is no secret.
    if (const auto others = common::accessByOthers(file.get()))
        throw PasswordError{"o arquivo de senha " + path + " pode ser lido ou alterado por outros (" + *others +
                            "); use: " + common::ownerOnlyFix(path)};
    return readLine(file.get()).text;
}

std::string readPasswordFrom(int fd, const std::string& shown) {
    Line line = readLine(fd);
    if (line.error != 0)
        throw PasswordError{"não foi possível ler a senha de " + shown + ": " + common::errorText(line.error).bytes()};
    if (!line.anything) throw PasswordError{"sem senha: " + shown + " terminou sem nenhuma linha"};
    return std::move(line.text);
}

std::string obtainPassword(const Options& options) {
    switch (options.passwordSource) {
        case PasswordSource::File: return readPasswordFile(*options.passwordFile);
        case PasswordSource::StandardInput:
            // Typed at a terminal, the line would show as it is typed: the prompt without echo instead.
            if (common::standardInputIsTerminal()) return prompt();
            return readPasswordFrom(common::kStandardInput, "a entrada padrão");
        case PasswordSource::Descriptor: {
            // The caller opened it for this alone: it is closed once read.
            const common::FileDescriptor fd(options.passwordFd);
            return readPasswordFrom(fd.get(), "o descritor " + std::to_string(options.passwordFd));
        }
        case PasswordSource::Usual: break;
    }
    if (auto password = common::takeSecretVariable(kPasswordVariable)) return std::move(*password);
    return prompt();
}

}  // namespace cli
