/*
 * Checks the two sources of the password: the first line of a file that its owner alone may
 * access, and an environment variable that is removed once read.
 */
#include "cli/ApiPassword.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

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
    // The line end is cut off, CR LF included, but spaces are part of the password: "  pad  "
    // stays whole. An empty file is accepted and gives an empty password.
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
        const auto file = folder.write("senha" + std::to_string(index++), c.bytes, c.mode);
        try {
            EXPECT_EQ(cli::readPasswordFile(file.string()), c.password) << c.name;
            // Reached when nothing was thrown, so it fails for a row that should have been
            // refused.
            EXPECT_TRUE(c.accepted) << c.name;
        } catch (const cli::PasswordError& e) {
            EXPECT_FALSE(c.accepted) << c.name << ": " << e.message;
            EXPECT_NE(e.message.find("chmod 600"), std::string::npos) << e.message;
            // The refusal must not quote the file's content.
            EXPECT_EQ(e.message.find("x\n"), std::string::npos);
        }
    }
    EXPECT_THROW(cli::readPasswordFile((folder.path() / "none").string()), cli::PasswordError);
    // A folder is refused with the same error as a missing file.
    EXPECT_THROW(cli::readPasswordFile(folder.path().string()), cli::PasswordError);
}

TEST(PasswordFile, TheEnvironmentVariableIsTakenOnceAndLeavesTheEnvironment) {
    ::setenv(cli::kPasswordVariable, "do-ambiente", 1);
    EXPECT_EQ(cli::obtainPassword(std::nullopt), "do-ambiente");
    // Once removed, the variable is not inherited by processes started later.
    EXPECT_EQ(std::getenv(cli::kPasswordVariable), nullptr);
}

}  // namespace
