// The platform layer on Linux and other POSIX systems.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pwd.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/BootIdentity.h"
#include "common/Charset.h"
#include "common/FileDescriptor.h"
#include "common/Files.h"
#include "common/Interruption.h"
#include "common/LocalTime.h"
#include "common/PathText.h"
#include "common/ProcessHardening.h"
#include "common/SecretText.h"
#include "common/TemporaryFolder.h"
#include "common/Terminal.h"
#include "common/UserFolders.h"

namespace common {
namespace {

constexpr mode_t kOwnerOnlyFile = 0600;
// Any bit left under this mask means someone besides the owner has access: 0640 & 077 leaves 040,
// while 0600 leaves 0.
constexpr mode_t kGroupAndOthers = 077;

// The folder the variable names when it holds an absolute path (a relative value is to
// be ignored, as the XDG rules say), else `underHome` in $HOME, else `underHome` as it is.
std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& underHome) {
    // An empty value fails the '/' test as well, so it counts as unset.
    if (const char* xdg = std::getenv(variable); xdg != nullptr && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / underHome;
    return underHome;
}

// The terminal's settings, put back however the prompt ends (a signal included).
struct EchoOff {
    // Static because a signal handler receives nothing but the signal number. Both must be filled
    // in before restore() is installed.
    static inline int fd = -1;
    static inline termios saved{};

    static void restore(int signal) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        // With the default action back, raising the signal again ends the process as that signal
        // normally would, instead of returning to the prompt.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
};

int openTerminal() noexcept {
    // Opening /dev/tty reaches the user even when the standard streams are redirected.
    return ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

void writeTerminal(int fd, std::string_view text) noexcept {
    (void)!::write(fd, text.data(), text.size());
}

}  // namespace

// Files

int openForReading(const std::filesystem::path& file, bool noWait) noexcept {
    int fd = -1;
    do {
        // With noWait, opening a FIFO that has no writer returns at once. The flag stays on the
        // descriptor, so a later read from an empty pipe can fail with EAGAIN, which readSome does
        // not retry.
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (noWait ? O_NONBLOCK : 0));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openOwnerOnlyForAppend(const std::filesystem::path& file) noexcept {
    // The mode counts only when this call creates the file; an existing one keeps its permissions,
    // which accessByOthers can check.
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kOwnerOnlyFile);
}

// May return fewer bytes than asked for; 0 is the end of input and -1 a failure other than EINTR,
// with errno set.
std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) noexcept {
    ssize_t got = 0;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool closeFile(int fd) noexcept {
    // Not retried on EINTR: Linux has already released the descriptor by then, and a second close
    // could hit one that another thread has just opened.
    return ::close(fd) == 0;
}

std::FILE* openTemporaryFile() noexcept {
    return std::tmpfile();
}

bool seekFile(std::FILE* file, std::uint64_t offset) noexcept {
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::optional<FileStatus> statusOf(int fd) noexcept {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    constexpr std::int64_t kNsPerSecond = 1000000000;
    // Whole seconds and the nanosecond part become one count since 1970: 2 s and 5 ns give
    // 2000000005. The Windows side shifts its ticks to the same epoch.
    return FileStatus{S_ISREG(status.st_mode), S_ISDIR(status.st_mode),
                      static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNsPerSecond + status.st_mtim.tv_nsec};
}

std::optional<std::string> accessByOthers(int fd) {
    struct stat status {};
    // An unreadable mode is reported like an open one; nullopt is kept for a file whose mode was
    // read and shuts out group and others.
    if (::fstat(fd, &status) != 0) return "modo desconhecido";
    if ((status.st_mode & kGroupAndOthers) == 0) return std::nullopt;
    char mode[16];
    // 07777 drops the file type bits but keeps setuid, setgid and sticky: st_mode 0100640 prints
    // as "modo 0640".
    std::snprintf(mode, sizeof mode, "modo %04o", static_cast<unsigned>(status.st_mode & 07777));
    return mode;
}

std::string ownerOnlyFix(const std::string& shownPath) {
    return "chmod 600 " + shownPath;
}

// Folders

std::filesystem::path settingsFolder() {
    return xdgBaseFolder("XDG_CONFIG_HOME", ".config") / "remessa";
}

std::filesystem::path dataFolder() {
    return xdgBaseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share") / "remessa";
}

std::string userName() {
    const uid_t uid = ::geteuid();
    // An effective uid with no account entry, as can happen in a container, yields its number as
    // text.
    const passwd* user = ::getpwuid(uid);
    return user ? std::string(user->pw_name) : std::to_string(uid);
}

// Paths and arguments: POSIX file names are bytes, UTF-8 by convention.

Utf8Text pathText(const std::filesystem::path& path) {
    return Utf8Text(path.string());
}

std::filesystem::path pathFromText(Utf8View utf8) {
    return std::filesystem::path(utf8.bytes());
}

std::vector<std::string> commandArguments(int argc, char** argv) {
    // The argc test also covers an argc of 0, where argv + 1 would lie past argv + argc and make
    // an invalid range.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

// Secrets

void wipeBytes(void* bytes, std::size_t size) noexcept {
    ::explicit_bzero(bytes, size);
}

std::optional<std::string> takeSecretVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied first, since value points into the very environment bytes cleared next. The variable
    // is then unset, so a second call for the same name gives nullopt.
    std::string text = value;
    // The environment block is the process's own memory: clear it there too.
    ::explicit_bzero(const_cast<char*>(value), std::strlen(value));
    ::unsetenv(name);
    return text;
}

bool hardenProcess() noexcept {
    // Not dumpable also keeps other processes of the same user from attaching with ptrace.
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    // Soft and hard limits both go to zero, so an unprivileged process cannot raise them again.
    // This step is tried even if prctl failed, and the result is true only when both worked.
    const rlimit noCore{0, 0};
    const bool noCoreFile = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    return notDumpable && noCoreFile;
}

// Terminal

HiddenRead readHiddenLine(std::string_view prompt, std::string& line) {
    const FileDescriptor tty(openTerminal());
    if (tty.get() < 0) return HiddenRead::NoTerminal;
    termios settings{};
    if (::tcgetattr(tty.get(), &settings) != 0) return HiddenRead::EchoStays;
    // Set before the handlers below go in: a signal arriving right after needs the descriptor and
    // the settings to restore.
    EchoOff::fd = tty.get();
    EchoOff::saved = settings;
    // Replaces whatever handler was there. Under onStopSignal, Ctrl-C would merely be recorded and
    // the read restarted, leaving the user stuck at the prompt.
    const auto oldInt = std::signal(SIGINT, EchoOff::restore);
    const auto oldTerm = std::signal(SIGTERM, EchoOff::restore);
    const auto oldHup = std::signal(SIGHUP, EchoOff::restore);
    // Called on both ways out from here. On the normal path it runs after the terminal is
    // restored, so a signal in between still finds restore() in place.
    const auto putBack = [&] {
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
        std::signal(SIGHUP, oldHup);
    };
    termios quiet = settings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the final Enter, so later output starts on a new line.
    quiet.c_lflag |= ECHONL;
    // Echo goes off before the prompt shows: a password typed as soon as it appears is
    // neither echoed nor thrown away by the flush.
    if (::tcsetattr(tty.get(), TCSAFLUSH, &quiet) != 0) {
        putBack();
        return HiddenRead::EchoStays;
    }
    writeTerminal(tty.get(), prompt);
    // Characters are appended to what line already holds. End of input or a read error ends the
    // loop too, and the result is still Read, possibly with an empty line.
    char c = 0;
    while (readSome(tty.get(), &c, 1) == 1 && c != '\n') line += c;
    c = 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ::tcsetattr(tty.get(), TCSAFLUSH, &settings);
    putBack();
    return HiddenRead::Read;
}

std::optional<std::string> askTerminal(std::string_view question) {
    const FileDescriptor tty(openTerminal());
    if (tty.get() < 0) return std::nullopt;
    writeTerminal(tty.get(), question);
    std::string answer;
    // Here a failed or interrupted read ends the answer with what has arrived so far. An empty
    // string is therefore an empty reply or no input, while nullopt means there is no terminal.
    char c = 0;
    while (::read(tty.get(), &c, 1) == 1 && c != '\n') answer += c;
    return answer;
}

bool standardInputIsTerminal() noexcept {
    return ::isatty(STDIN_FILENO) != 0;
}
bool standardOutputIsTerminal() noexcept {
    return ::isatty(STDOUT_FILENO) != 0;
}
bool standardErrorIsTerminal() noexcept {
    return ::isatty(STDERR_FILENO) != 0;
}

// Both console calls do nothing on POSIX; they exist so that callers need no platform test.
void setUpConsole() noexcept {}

void attachToStartingConsole() noexcept {}

// Character sets

std::string localeCodeset() {
    // A locale object of its own: the process's global locale stays "C".
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    // This is glibc's name for plain ASCII, the set of the "C" locale; codePageOf on Windows knows
    // it too.
    if (locale == static_cast<locale_t>(nullptr)) return "ANSI_X3.4-1968";
    // Copied into a string because the returned text may not outlive the locale freed next.
    std::string codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return codeset;
}

CharsetConverter::CharsetConverter(const std::string& codeset) {
    // iconv_open takes the target first: this converts from UTF-8 to codeset. An unknown set
    // leaves ok_ false, and convert() then refuses every character.
    const iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
    ok_ = cd != reinterpret_cast<iconv_t>(-1);
    if (ok_) handle_ = cd;
}

CharsetConverter::~CharsetConverter() {
    if (ok_) ::iconv_close(static_cast<iconv_t>(handle_));
}

bool CharsetConverter::convert(std::string_view character, std::string& out) {
    if (!ok_) return false;
    const auto cd = static_cast<iconv_t>(handle_);
    char buffer[16];
    char* in = const_cast<char*>(character.data());
    std::size_t inLeft = character.size();
    char* put = buffer;
    std::size_t outLeft = sizeof buffer;
    // On failure, or with input left over, the null call puts the converter back in its initial
    // state, so one bad character does not affect the next. Nothing has been added to out at that
    // point.
    if (::iconv(cd, &in, &inLeft, &put, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    out.append(buffer, static_cast<std::size_t>(put - buffer));
    return true;
}

// Temporary folders and waiting for input

std::filesystem::path makePrivateTemporaryFolder(std::string_view prefix, const std::filesystem::path& parent) {
    const char* tmpdir = std::getenv("TMPDIR");
    // A given parent wins, then an absolute TMPDIR, then /tmp; a relative TMPDIR is ignored.
    const std::filesystem::path root = !parent.empty() ? parent : tmpdir && *tmpdir == '/' ? tmpdir : "/tmp";
    // mkdtemp replaces the six X's in this string and creates the folder with mode 0700, so
    // pattern ends up as the real path. An empty path means failure, with errno set.
    std::string pattern = (root / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

bool waitReadable(int fd) {
    // The second entry wakes the wait when a stop is recorded; without a notifier only fd is
    // polled. Nothing here drains the pipe, so after a stop later waits return at once. True
    // therefore does not promise data on fd: stopRequested() tells the cases apart.
    pollfd ready[2] = {{fd, POLLIN, 0}, {stopNotifier(), POLLIN, 0}};
    return ::poll(ready, ready[1].fd < 0 ? 1 : 2, -1) >= 0 || errno == EINTR;
}

// Time

std::string bootIdentity() {
    // The kernel picks this id anew at each boot. If the file cannot be read, the result is an
    // empty string.
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(file, id);
    return id;
}

std::tm localTime(std::time_t when) noexcept {
    // localtime_r fills this local buffer instead of the static one that localtime shares between
    // callers.
    std::tm local{};
    ::localtime_r(&when, &local);
    return local;
}

}  // namespace common
