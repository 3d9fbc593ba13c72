// The platform layer on Windows: wide file names, access lists, the console.
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <lmcons.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/BootIdentity.h"
#include "common/Charset.h"
#include "common/Files.h"
#include "common/LocalTime.h"
#include "common/PathText.h"
#include "common/ProcessHardening.h"
#include "common/SecretText.h"
#include "common/TemporaryFolder.h"
#include "common/Terminal.h"
#include "common/UserFolders.h"
#include "common/windows/AccessList.h"
#include "common/windows/Native.h"

namespace common {
namespace {

using windows::descriptorOf;
using windows::errnoOf;
using windows::handleOf;
using windows::utf8Of;
using windows::wideOf;

// 100 ns ticks from 1601 to 1970.
constexpr std::int64_t kEpochTicks = 116444736000000000LL;
constexpr std::int64_t kNsPerTick = 100;

int failWith(DWORD error) {
    errno = errnoOf(error);
    return -1;
}

bool isFolder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "Todos (S-1-1-0)": the account's name as Windows shows it, with its SID; the SID alone
// when the name cannot be found.
std::string accountName(const std::string& sidText) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(sidText.c_str(), &sid)) return sidText;
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    const bool found = LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use) != 0;
    LocalFree(sid);
    return found ? utf8Of(name) + " (" + sidText + ")" : sidText;
}

// An absolute folder from the variable, else the known folder.
std::filesystem::path userFolder(const wchar_t* variable, const KNOWNFOLDERID& known) {
    if (const wchar_t* value = _wgetenv(variable); value != nullptr && *value != L'\0') {
        std::filesystem::path folder(value);
        if (folder.is_absolute()) return folder;
    }
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SHGetKnownFolderPath(known, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) folder = path;
    CoTaskMemFree(path);
    return folder;
}

// The console's input mode, put back however the prompt ends (Ctrl-C or a closed console too).
struct EchoOff {
    static inline HANDLE input = INVALID_HANDLE_VALUE;
    static inline DWORD saved = 0;

    static BOOL WINAPI restore(DWORD) {
        SetConsoleMode(input, saved);
        return FALSE;  // the handlers after this one (the default: exit) still run
    }
};

class Console {
public:
    Console()
        : in_(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)),
          out_(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr)) {}
    ~Console() {
        if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
        if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool present() const {
        DWORD mode = 0;
        return in_ != INVALID_HANDLE_VALUE && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(in_, &mode);
    }
    HANDLE input() const { return in_; }

    void write(std::string_view utf8) const {
        const std::wstring wide = wideOf(utf8);
        DWORD written = 0;
        WriteConsoleW(out_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }

    // One line in UTF-8, without its end; read in small pieces, each wiped after use.
    void readLine(std::string& line) const {
        wchar_t piece[64];
        for (;;) {
            DWORD got = 0;
            if (!ReadConsoleW(in_, piece, static_cast<DWORD>(std::size(piece)), &got, nullptr) || got == 0) break;
            std::wstring_view text(piece, got);
            const auto end = text.find(L'\n');
            const bool last = end != std::wstring_view::npos;
            if (last) text = text.substr(0, end);
            if (!text.empty() && text.back() == L'\r') text.remove_suffix(1);
            std::string part = utf8Of(text);
            line += part;
            wipeSecret(part);
            if (last) break;
        }
        wipeBytes(piece, sizeof piece);
    }

private:
    HANDLE in_;
    HANDLE out_;
};

}  // namespace

// Files

int openForReading(const std::filesystem::path& file, bool) noexcept {
    const int fd = _wopen(file.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    // Windows refuses to open a folder as a file: say what it is, as POSIX does.
    if (fd < 0 && errno == EACCES && isFolder(file)) errno = EISDIR;
    return fd;
}

int openOwnerOnlyForAppend(const std::filesystem::path& file) noexcept {
    windows::OwnerOnlyAccess access;
    if (!access.valid()) return failWith(ERROR_ACCESS_DENIED);
    return descriptorOf(CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    access.attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                        _O_WRONLY | _O_APPEND | _O_BINARY);
}

std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) noexcept {
    constexpr std::size_t kMost = 1u << 30;
    return _read(fd, buffer, static_cast<unsigned>(size < kMost ? size : kMost));
}

bool closeFile(int fd) noexcept {
    return _close(fd) == 0;
}

std::FILE* openTemporaryFile() noexcept {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"rem", 0, name) == 0) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    // GetTempFileNameW made the name as an empty file; it is made again, owner-only.
    DeleteFileW(name);
    windows::OwnerOnlyAccess access;
    const int fd = descriptorOf(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, access.attributes(), CREATE_NEW,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
                                _O_RDWR | _O_BINARY);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "w+b");
    if (file == nullptr) _close(fd);
    return file;
}

bool seekFile(std::FILE* file, std::uint64_t offset) noexcept {
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::optional<FileStatus> statusOf(int fd) noexcept {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handleOf(fd), &info)) {
        errno = errnoOf(GetLastError());
        return std::nullopt;
    }
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::int64_t ticks =
        (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    return FileStatus{!folder && GetFileType(handleOf(fd)) == FILE_TYPE_DISK, folder,
                      (ticks - kEpochTicks) * kNsPerTick};
}

std::optional<std::string> accessByOthers(int fd) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handleOf(fd), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::string("lista de acesso ilegivel");
    auto others = windows::othersAllowed(dacl, owner);
    LocalFree(descriptor);
    if (!others) return std::nullopt;
    return "lista de acesso aberta a " + accountName(*others);
}

std::string ownerOnlyFix(const std::string& shownPath) {
    return "icacls \"" + shownPath + "\" /inheritance:r /grant:r \"%USERNAME%:F\"";
}

// Folders

std::filesystem::path settingsFolder() {
    return userFolder(L"APPDATA", FOLDERID_RoamingAppData) / "remessa";
}

std::filesystem::path dataFolder() {
    return userFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData) / "remessa";
}

std::string userName() {
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    return GetUserNameW(name, &size) ? utf8Of(name) : std::string("?");
}

// Paths and arguments

Utf8Text pathText(const std::filesystem::path& path) {
    return Utf8Text(utf8Of(path.native()));
}

std::filesystem::path pathFromText(Utf8View utf8) {
    return std::filesystem::path(wideOf(utf8.bytes()));
}

std::vector<std::string> commandArguments(int, char**) {
    // The narrow argv holds the ANSI code page's idea of the arguments: an accent may be lost.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; wide != nullptr && i < count; ++i) out.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    return out;
}

// Secrets

void wipeBytes(void* bytes, std::size_t size) noexcept {
    SecureZeroMemory(bytes, size);
}

std::optional<std::string> takeSecretVariable(const char* name) {
    const std::wstring wideName = wideOf(name);
    wchar_t* value = _wgetenv(wideName.c_str());
    if (value == nullptr) return std::nullopt;
    std::string text = utf8Of(value);
    // Both copies the C runtime keeps, then the process's own block.
    wipeBytes(value, std::wcslen(value) * sizeof(wchar_t));
    if (char* narrow = std::getenv(name)) wipeBytes(narrow, std::strlen(narrow));
    _wputenv_s(wideName.c_str(), L"");
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
    return text;
}

bool hardenProcess() noexcept {
    // No crash box and no crash report to send: Windows writes a dump only where an
    // administrator set Windows Error Reporting to keep local dumps.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // In place of ptrace: the process's access list lets the user stop and query it, but
    // not read its memory, write it, or start a thread in it. The user owns the process
    // and so could change the list again; as on Linux, it keeps out the casual reader.
    windows::OwnerOnlyAccess access;
    if (!access.valid()) return false;
    ACL* acl = access.acl();
    alignas(DWORD) unsigned char bytes[256]{};
    auto* limited = reinterpret_cast<ACL*>(bytes);
    void* entry = nullptr;
    if (!InitializeAcl(limited, sizeof bytes, ACL_REVISION) || !GetAce(acl, 0, &entry)) return false;
    PSID user = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
    if (!AddAccessAllowedAce(limited, ACL_REVISION, PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE,
                             user))
        return false;
    return SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, limited,
                           nullptr) == ERROR_SUCCESS;
}

// Terminal

HiddenRead readHiddenLine(std::string_view prompt, std::string& line) {
    const Console console;
    if (!console.present()) return HiddenRead::NoTerminal;
    DWORD mode = 0;
    if (!GetConsoleMode(console.input(), &mode)) return HiddenRead::EchoStays;
    EchoOff::input = console.input();
    EchoOff::saved = mode;
    SetConsoleCtrlHandler(EchoOff::restore, TRUE);
    // Echo off before the prompt shows, so a quick typist's first keys are not echoed.
    if (!SetConsoleMode(console.input(), (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT)) {
        SetConsoleCtrlHandler(EchoOff::restore, FALSE);
        return HiddenRead::EchoStays;
    }
    console.write(prompt);
    console.readLine(line);
    SetConsoleMode(console.input(), mode);
    SetConsoleCtrlHandler(EchoOff::restore, FALSE);
    console.write("\r\n");  // the Enter the echo did not show
    return HiddenRead::Read;
}

std::optional<std::string> askTerminal(std::string_view question) {
    const Console console;
    if (!console.present()) return std::nullopt;
    console.write(question);
    std::string answer;
    console.readLine(answer);
    return answer;
}

namespace {
bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
}  // namespace

bool standardInputIsTerminal() noexcept {
    return isConsole(STD_INPUT_HANDLE);
}
bool standardOutputIsTerminal() noexcept {
    return isConsole(STD_OUTPUT_HANDLE);
}
bool standardErrorIsTerminal() noexcept {
    return isConsole(STD_ERROR_HANDLE);
}

void setUpConsole() noexcept {
    _setmode(_fileno(stdin), _O_BINARY);  // a batch on standard input keeps its CR LF and Ctrl-Z
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    // The progress line redraws itself with the terminal's escape sequences.
    for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        if (GetConsoleMode(handle, &mode)) SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

namespace {
// atexit takes no argument, so the code page to put back waits here.
UINT& startingConsoleCodePage() {
    static UINT codePage = 0;
    return codePage;
}
void restoreConsoleCodePage() {
    SetConsoleOutputCP(startingConsoleCodePage());
}
}  // namespace

void attachToStartingConsole() noexcept {
    // A stream redirected to a file or a pipe already has its handle: it stays as it is.
    const auto redirected = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
    };
    const bool output = redirected(STD_OUTPUT_HANDLE);
    const bool error = redirected(STD_ERROR_HANDLE);
    if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output && std::freopen("CONOUT$", "w", stdout)) _setmode(_fileno(stdout), _O_BINARY);
    if (!error && std::freopen("CONOUT$", "w", stderr)) _setmode(_fileno(stderr), _O_BINARY);
    // The console is the user's: its code page goes back as it was when the program ends.
    startingConsoleCodePage() = GetConsoleOutputCP();
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreConsoleCodePage);
}

// Character sets

std::string localeCodeset() {
    return "UTF-8";
}

namespace {
// The code page of a set by its POSIX name; 0 when it is not one Windows has.
unsigned codePageOf(const std::string& codeset) {
    std::string plain;
    for (char c : codeset)
        if (c != '-' && c != '_') plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (plain == "ANSIX3.41968" || plain == "ASCII" || plain == "USASCII") return 20127;
    if (plain == "ISO88591" || plain == "LATIN1") return 28591;
    if (plain == "ISO885915") return 28605;
    if (plain == "CP1252" || plain == "WINDOWS1252") return 1252;
    if (plain == "CP850" || plain == "IBM850") return 850;
    if (plain == "UTF8") return CP_UTF8;
    return 0;
}
}  // namespace

CharsetConverter::CharsetConverter(const std::string& codeset) : codePage_(codePageOf(codeset)), ok_(codePage_ != 0) {}

CharsetConverter::~CharsetConverter() = default;

bool CharsetConverter::convert(std::string_view character, std::string& out) {
    if (!ok_) return false;
    const std::wstring wide = wideOf(character);
    if (wide.empty()) return false;
    char buffer[16];
    BOOL lacked = FALSE;
    const bool utf8 = codePage_ == CP_UTF8;
    const int size =
        WideCharToMultiByte(codePage_, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            buffer, sizeof buffer, nullptr, utf8 ? nullptr : &lacked);
    if (size <= 0 || lacked) return false;
    out.append(buffer, static_cast<std::size_t>(size));
    return true;
}

// Temporary folders and waiting for input

std::filesystem::path makePrivateTemporaryFolder(std::string_view prefix, const std::filesystem::path& parent) {
    wchar_t root[MAX_PATH + 1];
    if (!parent.empty()) {
        const std::wstring given = parent.wstring();
        if (given.size() > MAX_PATH) {
            errno = ENAMETOOLONG;
            return {};
        }
        given.copy(root, given.size());
        root[given.size()] = L'\0';
    } else if (GetTempPathW(MAX_PATH + 1, root) == 0) {
        errno = errnoOf(GetLastError());
        return {};
    }
    windows::OwnerOnlyAccess access;
    LARGE_INTEGER counter{};
    for (int attempt = 0; attempt < 100; ++attempt) {
        QueryPerformanceCounter(&counter);
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%08lx%02x", static_cast<unsigned long>(counter.LowPart),
                      static_cast<unsigned>(attempt));
        const std::filesystem::path folder =
            std::filesystem::path(root) / pathFromText(Utf8View(std::string(prefix) + suffix));
        if (CreateDirectoryW(folder.c_str(), access.attributes())) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    errno = errnoOf(GetLastError());
    return {};
}

bool waitReadable(int) {
    return true;
}

// Time

std::string bootIdentity() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr std::int64_t kTicksPerMs = 10000;
    constexpr std::int64_t kMsPerSecond = 1000;
    const std::int64_t bootMs = ticks / kTicksPerMs - static_cast<std::int64_t>(GetTickCount64());
    // Rounded to the nearest second: the two readings are not taken at the same instant.
    return "boot " + std::to_string((bootMs + kMsPerSecond / 2) / kMsPerSecond);
}

std::tm localTime(std::time_t when) noexcept {
    std::tm local{};
    localtime_s(&local, &when);
    return local;
}

}  // namespace common
