/*
 * Checks how a password is obtained from a file, from the environment and from an open descriptor.
 * Files and descriptors give their first line without its line end and report trouble as
 * PasswordError; a file must also be closed to group and others. The environment variable is
 * removed once it has been read.
 */
#include "cli/ApiPassword.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

TEST(PasswordFile, ReadsTheFirstLineOfAnOwnerOnlyFileAndRefusesTheRest) {
    testing_support::TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        bool accepted;
        std::string password;
    };
    // Only the line end is cut, LF or CR LF; spaces at either side belong to the password. An
    // empty file gives an empty password, unlike an empty pipe, which is refused in the pipe test
    // below.
    const Case cases[] = {
        {"owner read-write", "s3nha; com espa\xC3\xA7o \n", 0600, true, "s3nha; com espa\xC3\xA7o "},
        {"owner read only, CR LF end", "abc\r\nsecond line\r\n", 0400, true, "abc"},
        {"no line end", "  pad  ", 0600, true, "  pad  "},
        {"empty file", "", 0600, true, ""},
        {"group may read", "x\n", 0640, false, ""},
        {"others may read", "x\n", 0604, false, ""},
        {"group may write", "x\n", 0620, false, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets a file name of its own, so no case has to write over the read-only file
        // of an earlier one.
        const auto file = folder.write("senha" + std::to_string(index++), c.bytes, c.mode);
        try {
            EXPECT_EQ(cli::readPasswordFile(file.string()), c.password) << c.name;
            EXPECT_TRUE(c.accepted) << c.name;
        } catch (const cli::PasswordError& e) {
            EXPECT_FALSE(c.accepted) << c.name << ": " << e.message;
            // The message must tell the user the remedy, and must not quote what the file holds.
            EXPECT_NE(e.message.find("chmod 600"), std::string::npos) << e.message;
            EXPECT_EQ(e.message.find("x\n"), std::string::npos);
        }
    }
    // A missing file and a folder fail with the same exception type as a file with the wrong mode.
    EXPECT_THROW(cli::readPasswordFile((folder.path() / "none").string()), cli::PasswordError);
    EXPECT_THROW(cli::readPasswordFile(folder.path().string()), cli::PasswordError);
}

TEST(PasswordFile, TheEnvironmentVariableIsTakenOnceAndLeavesTheEnvironment) {
    ::setenv(cli::kPasswordVariable, "do-ambiente", 1);
    // Default options name no source, so the variable is used. The order matters: the check below
    // holds only after this call has taken the variable out.
    EXPECT_EQ(cli::obtainPassword(cli::Options{}), "do-ambiente");
    EXPECT_EQ(std::getenv(cli::kPasswordVariable), nullptr);
}

// From a pipe only the first line is taken; what follows stays for its next reader.
TEST(PasswordFile, APipeGivesItsFirstLineAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
        std::string password;
    };
    const Case cases[] = {
        {"a line", "segredo\nresto\n", true, "segredo"},
        {"CR LF", "com espa\xC3\xA7o \r\nresto\n", true, "com espa\xC3\xA7o "},
        {"no line end", "segredo", true, "segredo"},
        {"an empty line", "\nresto\n", true, ""},
        {"nothing at all", "", false, ""},
    };
    for (const Case& c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The few bytes fit in the pipe's buffer, so writing before anyone reads does not block.
        // The writing end is then closed, or the case without a line end would wait forever for
        // more.
        ASSERT_EQ(::write(ends[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        ::close(ends[1]);
        try {
            EXPECT_EQ(cli::readPasswordFrom(ends[0], "o descritor"), c.password) << c.name;
            EXPECT_TRUE(c.accepted) << c.name;
            char rest[16] = {};
            // What must still be in the pipe: for "segredo\nresto\n" that is "resto\n", 6 bytes. A
            // reader that fetched a larger block would have swallowed them. With no newline
            // nothing is left, and the read returns 0.
            const auto left =
                c.bytes.find('\n') == std::string::npos ? std::string() : c.bytes.substr(c.bytes.find('\n') + 1);
            EXPECT_EQ(::read(ends[0], rest, sizeof rest), static_cast<ssize_t>(left.size())) << c.name;
        } catch (const cli::PasswordError& e) {
            EXPECT_FALSE(c.accepted) << c.name << ": " << e.message;
            EXPECT_NE(e.message.find("o descritor"), std::string::npos) << e.message;
        }
        ::close(ends[0]);
    }
    EXPECT_THROW(cli::readPasswordFrom(1000, "o descritor 1000"), cli::PasswordError) << "a descriptor not open";
}

}  // namespace
