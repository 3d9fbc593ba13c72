#include "cli/ApiPassword.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/TerminalCharset.h"
#include "common/FileDescriptor.h"

namespace cli {

namespace {

void stripLineEnd(std::string& text) {
    if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
}

// Reads up to the first line end (or the end); nothing past the first line is kept.
std::string readLine(int fd) {
    std::string line;
    line.reserve(256);  // growing it would leave copies of the start in freed memory
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') break;
        line += c;
    }
    c = 0;
    stripLineEnd(line);
    return line;
}

// The terminal's settings, put back however the prompt ends (a signal included).
struct EchoOff {
    static inline int fd = -1;
    static inline termios saved{};

    static void restore(int signal) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
};

std::string prompt() {
    const common::FileDescriptor tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (tty.get() < 0)
        throw PasswordError{"sem senha: use --senha-arquivo ARQ, a variável " + std::string(kPasswordVariable) +
                            " ou rode num terminal"};
    termios settings{};
    if (::tcgetattr(tty.get(), &settings) != 0) throw PasswordError{"o terminal não permite desligar o eco da senha"};
    const std::string ask = forTerminal("Senha do usuário da API: ");
    EchoOff::fd = tty.get();
    EchoOff::saved = settings;
    const auto oldInt = std::signal(SIGINT, EchoOff::restore);
    const auto oldTerm = std::signal(SIGTERM, EchoOff::restore);
    const auto oldHup = std::signal(SIGHUP, EchoOff::restore);
    termios quiet = settings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    // Echo goes off before the prompt shows: a password typed as soon as it appears is
    // neither echoed nor thrown away by the flush.
    if (::tcsetattr(tty.get(), TCSAFLUSH, &quiet) != 0) {
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
        std::signal(SIGHUP, oldHup);
        throw PasswordError{"o terminal não permite desligar o eco da senha"};
    }
    (void)!::write(tty.get(), ask.data(), ask.size());
    std::string password = readLine(tty.get());
    ::tcsetattr(tty.get(), TCSAFLUSH, &settings);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGHUP, oldHup);
    return password;
}

}  // namespace

std::string readPasswordFile(const std::string& path) {
    const common::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) throw PasswordError{"não abre o arquivo de senha " + path + ": " + std::strerror(errno)};
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw PasswordError{"o arquivo de senha " + path + " não é um arquivo comum"};
    // As OpenSSH does for keys: a secret others could read is no secret.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        throw PasswordError{"o arquivo de senha " + path + " pode ser lido ou alterado por outros (modo " + mode +
                            "); use: chmod 600 " + path};
    }
    return readLine(file.get());
}

std::string obtainPassword(const std::optional<std::string>& passwordFile) {
    if (passwordFile) return readPasswordFile(*passwordFile);
    if (const char* value = std::getenv(kPasswordVariable)) {
        std::string password = value;
        // The environment block is the process's own memory: clear it there too.
        ::explicit_bzero(const_cast<char*>(value), std::strlen(value));
        ::unsetenv(kPasswordVariable);
        return password;
    }
    return prompt();
}

}  // namespace cli
