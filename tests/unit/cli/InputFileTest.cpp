// Pipes and standard input are read once, to their end, into a private copy.
#include "cli/InputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "batch/FileError.h"

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class InputFileTest : public ::testing::Test {
protected:
    testing_support::TempFolder folder;

    std::filesystem::path fifo(const std::string& name) {
        const auto path = folder.path() / name;
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        return path;
    }
    // Writes `bytes` into the pipe after `delay`, as a slow producer would.
    std::thread writer(const std::filesystem::path& path, std::string bytes, std::chrono::milliseconds delay) {
        return std::thread([=] {
            std::this_thread::sleep_for(delay);
            const int fd = ::open(path.c_str(), O_WRONLY);
            for (std::size_t at = 0; at < bytes.size(); at += 1000) {
                (void)!::write(fd, bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at));
            }
            ::close(fd);
        });
    }
};

TEST_F(InputFileTest, ARegularFileIsReadWhereItIs) {
    const auto file = folder.write("remessa.txt", "L\r\nM\r\n1\r\n");
    const cli::InputFile input(file.string());
    EXPECT_FALSE(input.copied());
    EXPECT_EQ(input.path(), file);
    // A missing file is left to the reader, which says so in its own words.
    const cli::InputFile missing((folder.path() / "nope.txt").string());
    EXPECT_EQ(missing.path(), folder.path() / "nope.txt");
}

TEST_F(InputFileTest, ANamedPipeIsCopiedWholeUnderItsName) {
    std::string bytes = "L\r\nOl\xE1 $par1$\r\n";
    for (int i = 0; i < 5000; ++i) bytes += "5511900" + std::to_string(100000 + i) + ";Ana\r\n";
    const auto pipe = fifo("lote.txt");
    // The producer starts after the reader: the reader waits for it, then reads to its end.
    std::thread producer = writer(pipe, bytes, std::chrono::milliseconds(200));
    std::filesystem::path copy;
    {
        const cli::InputFile input(pipe.string());
        producer.join();
        ASSERT_TRUE(input.copied());
        copy = input.path();
        EXPECT_EQ(copy.filename(), "lote.txt");
        EXPECT_EQ(contents(copy), bytes);
        // Read a second time, it is the same: a pipe would be empty now.
        EXPECT_EQ(contents(copy), bytes);
        struct stat status {};
        ASSERT_EQ(::stat(copy.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(copy.parent_path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(std::filesystem::exists(copy.parent_path())) << "the copy outlived its command";
}

TEST_F(InputFileTest, StandardInputIsCalledStdin) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    (void)!::write(fds[1], "L\nM\n1\n", 6);
    ::close(fds[1]);
    {
        const cli::InputFile input("-");
        EXPECT_EQ(input.path().filename(), "stdin");
        EXPECT_EQ(contents(input.path()), "L\nM\n1\n");
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

TEST_F(InputFileTest, TooMuchIsRefusedAndLeavesNothing) {
    const auto pipe = fifo("zeros");
    std::thread producer = writer(pipe, std::string(5000, '\0'), std::chrono::milliseconds(0));
    // Copies go to TMPDIR: a folder of this test's own, to see that nothing stays in it.
    const auto tmp = folder.path() / "tmp";
    std::filesystem::create_directory(tmp);
    const std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    try {
        const cli::InputFile input(pipe.string(), 4096);
        ADD_FAILURE() << "took more than it may";
    } catch (const batch::FileError& error) {
        EXPECT_EQ(error.step(), batch::FileError::Step::Read);
        EXPECT_EQ(error.errorNumber(), EFBIG);
        EXPECT_EQ(error.path(), pipe);
    }
    producer.join();
    if (oldTmp.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", oldTmp.c_str(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "a copy's folder was left behind";
}

}  // namespace
