// The platform layer's Windows side on real files: access lists, wide file names,
// exclusive creation, the no-replace rename, the lock, the user folders, secrets.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "batch/BatchFileReader.h"
#include "cli/ApiPassword.h"
#include "common/CodePage.h"
#include "common/DurableFile.h"
#include "common/Files.h"
#include "common/MappedFile.h"
#include "common/PathText.h"
#include "common/ProcessHardening.h"
#include "common/SecretText.h"
#include "common/UserFolders.h"
#include "common/windows/AccessList.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/FileFingerprint.h"
#include "gateway/ConnectionSettings.h"

namespace {

using testing_support::TempFolder;

// "remessa ação ü 日本", written as UTF-8 so the source's own encoding does not matter.
const std::string kAccented = "remessa a\xC3\xA7\xC3\xA3o \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC";

// Complete settings, so that the access list alone decides whether a case loads. The password is a
// word found nowhere else in the expected message, which lets the test search the problem text for
// it.
const std::string kSettings = "db.Server=127.0.0.1\ndb.Database=mensageria\ndb.Username=remessa\ndb.Password=s3cr3t\n";

// A list for the current user alone, or also for everyone with the given rights.
class Access {
public:
    // A null argument leaves the owner's list as it is. "read" adds read rights for everyone, and
    // any other text, such as "change", adds read and write.
    explicit Access(const char* everyoneRights) {
        EXPECT_TRUE(owner_.valid());
        if (everyoneRights != nullptr) {
            PSID everyone = nullptr;
            // S-1-1-0 is the well-known identifier of Everyone, the same in every language of
            // Windows. The call allocates the identifier, so it has to be given back with
            // LocalFree.
            EXPECT_TRUE(ConvertStringSidToSidA("S-1-1-0", &everyone));
            // Wine keeps a list as the file's mode, which has no write-only for others: the
            // write-only cases are in the access list's own test.
            const DWORD rights =
                std::string(everyoneRights) == "read" ? FILE_GENERIC_READ : FILE_GENERIC_READ | FILE_GENERIC_WRITE;
            // The entry takes its own copy of the identifier, so it can be freed right after. The
            // call fails when the list has no room left for one more entry.
            EXPECT_TRUE(AddAccessAllowedAce(owner_.acl(), ACL_REVISION, rights, everyone));
            LocalFree(everyone);
        }
    }
    // The pointer comes from owner_, so the Access object has to outlive the call that creates the
    // file or folder.
    SECURITY_ATTRIBUTES* attributes() { return owner_.attributes(); }

private:
    common::windows::OwnerOnlyAccess owner_;
};

// The list is given when the file is made: Wine keeps a list given then (as the file's
// mode), while it takes a list set later without keeping it.
std::filesystem::path writeWithAccess(const TempFolder& folder, const std::string& name, std::string_view bytes,
                                      const char* everyoneRights) {
    const auto file = folder.path() / name;
    // CREATE_NEW fails on a name that exists, and a list is only applied to a file being made, so
    // a file left by an earlier case has to go first.
    std::filesystem::remove(file);
    Access access(everyoneRights);
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, access.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The handle was opened with no sharing, so any other open of the file would be refused until
    // it is closed.
    CloseHandle(handle);
    return file;
}

// Gives nothing when the list lets in the owner alone, and otherwise a text about who else is let
// in.
std::optional<std::string> othersOn(const std::filesystem::path& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor),
        static_cast<DWORD>(ERROR_SUCCESS));
    // The owner and the list both point into the descriptor, so it is freed only once they have
    // been examined, and they are not freed themselves.
    auto others = common::windows::othersAllowed(dacl, owner);
    LocalFree(descriptor);
    return others;
}

TEST(WindowsFiles, TheSettingsFileIsReadOnlyWhenItsListKeepsOthersOut) {
    const struct {
        const char* name;
        const char* everyone;  // nullptr: the owner alone
        bool accepted;
    } cases[] = {{"owner alone", nullptr, true},
                 {"everyone may read", "read", false},
                 {"everyone may read and write", "change", false}};
    TempFolder folder;
    for (const auto& c : cases) {
        const auto file = writeWithAccess(folder, "remessa.conf", kSettings, c.everyone);
        const auto load = gateway::loadSettingsFile(file);
        EXPECT_EQ(load.settings.has_value(), c.accepted) << c.name << ": " << load.problem.bytes();
        if (!c.accepted) {
            // The problem is held in code page bytes while pathText gives UTF-8, so the path is
            // converted before the two are compared.
            const std::string shown = codepage::fromUtf8(common::pathText(file)).bytes();
            EXPECT_EQ(load.problem.bytes(),
                      "ERRO: o arquivo de configuracao " + shown +
                          " pode ser lido ou alterado por outros usuarios; deixe-o so para o dono com "
                          "icacls \"" +
                          shown + "\" /inheritance:r /grant:r \"%USERNAME%:F\"");
        }
        // Checked for accepted and refused files alike: the problem text must not carry the
        // password.
        EXPECT_EQ(load.problem.bytes().find("s3cr3t"), std::string::npos);
    }
}

TEST(WindowsFiles, ThePasswordFileFollowsTheSameRuleAndNamesTheAccountLetIn) {
    TempFolder folder;
    auto file = writeWithAccess(folder, "senha", "api-senha\r\n", nullptr);
    // The file ends in CR LF and the password comes back without it.
    EXPECT_EQ(cli::readPasswordFile(common::pathText(file).bytes()), "api-senha");
    file = writeWithAccess(folder, "senha", "api-senha\r\n", "read");
    try {
        cli::readPasswordFile(common::pathText(file).bytes());
        ADD_FAILURE() << "a password file everyone may read was accepted";
    } catch (const cli::PasswordError& error) {
        // Only the identifier is matched, not the account name before it, because Windows
        // translates the name of Everyone.
        EXPECT_NE(error.message.find(" (S-1-1-0)); use: icacls"), std::string::npos) << error.message;
        EXPECT_NE(error.message.find("icacls \"" + common::pathText(file).bytes() + "\""), std::string::npos)
            << error.message;
        EXPECT_EQ(error.message.find("api-senha"), std::string::npos);
    }
}

TEST(WindowsFiles, AnAccentedFileNameIsReadFingerprintedAndNamesItsReport) {
    TempFolder folder;
    // The name mixes Latin accents with Japanese, which no single Western code page can hold, so a
    // narrow conversion anywhere on the way would lose characters.
    const auto batchFile = folder.path() / common::pathFromText(common::Utf8View(kAccented + ".txt"));
    {
        // Binary mode keeps each CR LF as written; text mode would add another CR before every LF
        // and change the size. The stream closes with this block, so the bytes are in the file
        // before it is read.
        std::ofstream out(batchFile, std::ios::binary);
        out << "Layout\r\nOla $par1$\r\n5511900000001;Ana\r\n";
    }
    ASSERT_TRUE(std::filesystem::exists(batchFile));
    EXPECT_EQ(common::pathText(batchFile.filename()).bytes(), kAccented + ".txt");
    EXPECT_EQ(common::pathFromText(common::pathText(batchFile)), batchFile);

    batch::BatchFileReader reader(batchFile);
    int lines = 0;
    while (reader.next()) ++lines;
    EXPECT_EQ(lines, 3);
    const auto print = dispatch::fingerprintFile(batchFile);
    ASSERT_TRUE(print);
    // The three lines take 8, 12 and 19 bytes with their CR LF, which makes 39.
    EXPECT_EQ(print->size, 39u);

    dispatch::DeliveryReport report;
    report.add(batch::LineNumber(3), "5511900000001", "", "5511900000001;Ana");
    const auto reports = folder.path() / common::pathFromText("entregas \xC3\xA7");
    std::tm when{};
    // Years count from 1900 and months from 0, so 126, 11 and 25 are 25 December 2026. The time
    // fields stay zero, which gives 20261225-000000 in the report's name.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 25;
    const auto written = dispatch::writeDeliveryReport(report, reports, batchFile, when);
    EXPECT_EQ(common::pathText(written.report.filename()).bytes(), "20261225-000000-" + kAccented + ".csv");
    EXPECT_TRUE(std::filesystem::exists(written.report));
    EXPECT_EQ(othersOn(written.report), std::nullopt);
    // The folder did not exist before the report was written, so the writer made it and has to
    // close it to others as it does the file.
    EXPECT_EQ(othersOn(reports), std::nullopt);
}

TEST(WindowsFiles, AFolderOthersCouldEnterIsClosedOrRefusedAndAFolderIsNoFile) {
    TempFolder folder;
    const auto open = folder.path() / "aberta";
    Access everyone("read");
    ASSERT_TRUE(CreateDirectoryW(open.c_str(), everyone.attributes()));
    // Shows that the folder really starts out open; without this the checks below could pass with
    // nothing done.
    ASSERT_NE(othersOn(open), std::nullopt);
    // Never left open: Windows closes it; Wine cannot change a list once made and so refuses.
    try {
        common::makeOwnerOnlyFolder(open);
        EXPECT_EQ(othersOn(open), std::nullopt);
    } catch (const std::system_error& error) {
        // A refusal counts only if the folder is in fact still open to others and the error says
        // permission was denied.
        EXPECT_NE(othersOn(open), std::nullopt) << error.what();
        EXPECT_EQ(error.code(), std::errc::permission_denied);
    }

    const auto nested = folder.path() / "a" / "b" / "c";
    common::makeOwnerOnlyFolder(nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // The outermost folder is checked because the parents made on the way must be closed to others
    // too, not only the last one.
    EXPECT_EQ(othersOn(folder.path() / "a"), std::nullopt);

    const auto file = folder.write("arquivo", "x");
    EXPECT_THROW(common::makeOwnerOnlyFolder(file), std::system_error);
    // Windows will not open a folder as a file; it reads as POSIX's "is a directory".
    EXPECT_LT(common::openForReading(open), 0);
    // Read straight after the refused open, before another library call can overwrite errno.
    EXPECT_EQ(errno, EISDIR);
}

TEST(WindowsFiles, CreationIsExclusiveAndTheRenameNeverReplaces) {
    TempFolder folder;
    const auto first = folder.path() / common::pathFromText(common::Utf8View(kAccented + ".parcial"));
    {
        // The descriptor lives only in this block, so the file is closed before it is renamed
        // below.
        common::FileDescriptor fd = common::createExclusive(first);
        common::writeAll(fd.get(), "novo", first);
        common::syncFile(fd.get(), first, true);
    }
    EXPECT_EQ(othersOn(first), std::nullopt);
    try {
        common::createExclusive(first);
        ADD_FAILURE() << "an existing file was created again";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    const auto taken = folder.write("ocupado.csv", "antigo");
    // The refused rename must leave both names as they were: the old content is read back next,
    // and the same source is then renamed to a name that is free.
    EXPECT_THROW(common::renameNoReplace(first, taken), std::system_error);
    std::ifstream kept(taken, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "antigo");

    const auto free = folder.path() / common::pathFromText(common::Utf8View(kAccented + ".csv"));
    common::renameNoReplace(first, free);
    EXPECT_FALSE(common::pathTaken(first));
    EXPECT_TRUE(common::pathTaken(free));
    // Nothing is compared here; the step passes if the call returns without throwing.
    common::syncFolder(folder.path());
}

TEST(WindowsFiles, TheLockKeepsASecondHolderOutButNotAReader) {
    TempFolder folder;
    const auto journal = folder.path() / "envio.diario";
    common::FileDescriptor holder = common::createExclusive(journal);
    common::writeAll(holder.get(), "registros", journal);
    ASSERT_TRUE(common::tryLockExclusive(holder.get()));
    {
        // A second open of the same file in the same process. The lock belongs to the holder's
        // open and not to the process, so this one is refused.
        common::FileDescriptor other = common::openExisting(journal);
        EXPECT_FALSE(common::tryLockExclusive(other.get()));
        // The next start reads a journal whose send still runs without waiting for it.
        const common::MappedFile mapped(other.get());
        EXPECT_EQ(mapped.bytes(), "registros");
    }
    // release() hands over the descriptor, so it is closed once, here, and the lock goes with it.
    // The last lines show that the next holder can then take it.
    common::closeFile(holder.release());
    common::FileDescriptor after = common::openExisting(journal);
    EXPECT_TRUE(common::tryLockExclusive(after.get()));
}

TEST(WindowsFolders, SettingsAndReportsGoUnderTheRoamingAndLocalApplicationData) {
    // The values are copied, since the runtime's pointer may not survive the changes below. A
    // variable that is not set is saved as empty text.
    const std::wstring savedRoaming = _wgetenv(L"APPDATA") ? _wgetenv(L"APPDATA") : L"";
    const std::wstring savedLocal = _wgetenv(L"LOCALAPPDATA") ? _wgetenv(L"LOCALAPPDATA") : L"";
    _wputenv_s(L"APPDATA", L"C:\\perfil\\Roaming");
    _wputenv_s(L"LOCALAPPDATA", L"C:\\perfil\\Local");
    EXPECT_EQ(gateway::defaultSettingsPath(), std::filesystem::path(L"C:\\perfil\\Roaming\\remessa\\remessa.conf"));
    EXPECT_EQ(dispatch::defaultDeliveryFolder(), std::filesystem::path(L"C:\\perfil\\Local\\remessa\\entregas"));
    // A relative value is not a place: the user's known folder stands instead.
    _wputenv_s(L"APPDATA", L"relativo");
    const auto known = common::settingsFolder();
    EXPECT_TRUE(known.is_absolute()) << common::pathText(known);
    EXPECT_EQ(known.filename(), "remessa");
    // Puts the values back for the tests that run later in this process. Setting an empty value
    // removes the variable, so one that was missing is missing again.
    _wputenv_s(L"APPDATA", savedRoaming.c_str());
    _wputenv_s(L"LOCALAPPDATA", savedLocal.c_str());
}

TEST(WindowsSecrets, TheVariableIsTakenOnceAndLeavesBothEnvironments) {
    // The runtime's call sets its own copy and the process environment together, which is why both
    // are looked at afterwards.
    _wputenv_s(L"REMESSA_SENHA", L"s\u00E9gredo");
    // The variable is read as wide text and returned as UTF-8: U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(cli::obtainPassword(cli::Options{}), "s\xC3\xA9gredo");
    EXPECT_EQ(_wgetenv(L"REMESSA_SENHA"), nullptr);
    EXPECT_EQ(std::getenv("REMESSA_SENHA"), nullptr);
    wchar_t value[16];
    // Zero means the variable was not found. This asks Windows itself, while the two checks above
    // ask the runtime's wide and narrow copies.
    EXPECT_EQ(GetEnvironmentVariableW(L"REMESSA_SENHA", value, 16), 0u);
}

}  // namespace

namespace {

// What the process's own list lets the current user do to it.
ACCESS_MASK rightsOnOwnProcess() {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // If the list cannot be read, every right is reported as held, so the caller's check for
    // absent rights fails instead of passing by accident.
    if (GetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                        nullptr, &descriptor) != ERROR_SUCCESS)
        return ~ACCESS_MASK{0};
    ACCESS_MASK rights = 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        // Only entries that allow are gathered, whoever they name, and entries that deny are not
        // subtracted. The result can therefore be more than one user holds, which errs on the
        // strict side for the test.
        if (GetAce(dacl, i, &entry) && static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE)
            rights |= static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask;
    }
    LocalFree(descriptor);
    return rights;
}

TEST(WindowsProcess, HardeningLeavesNoOneTheRightToReadOrWriteTheProcessMemory) {
    ASSERT_TRUE(common::hardenProcess());
    const ACCESS_MASK rights = rightsOnOwnProcess();
    // WRITE_DAC is among them because its holder could rewrite the list and grant the other rights
    // back.
    EXPECT_EQ(rights & (PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_CREATE_THREAD |
                        PROCESS_DUP_HANDLE | WRITE_DAC),
              0u)
        << std::hex << rights;
    // The right to end the process must remain. It also proves that entries were read, since an
    // empty result would pass the check above.
    EXPECT_NE(rights & PROCESS_TERMINATE, 0u);
}

}  // namespace

namespace {

// The delivery report spills settled rows to such a file; the C runtime's own tmpfile
// would try the drive's root, where a user may not write.
TEST(WindowsFiles, ATemporaryFileIsTheUsersAloneAndLeavesNothingBehind) {
    wchar_t folder[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
    // Counts the entries of the user's temporary folder before the file is made, to compare once
    // it is closed.
    const auto before = std::distance(std::filesystem::directory_iterator(folder), {});
    std::FILE* file = common::openTemporaryFile();
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("linha 1;gravado\n", file), 0);
    // A stream open for both needs a repositioning between writing and reading. This one also goes
    // back to the first byte.
    std::rewind(file);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "linha 1;gravado\n");
    // Closing is all the caller does to be rid of the file; the count that follows must be back to
    // what it was without any removal by name.
    std::fclose(file);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before);
}

}  // namespace
