/*
 * Checks the record count shown for a batch file: non-blank lines minus the label and template
 * lines, never below zero. The arithmetic is tested alone first, then through real files.
 */
#include "batch/RecordCount.h"

#include "TempFolder.h"
#include "batch/FileError.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordCount, LeavesOutTheTwoHeaderLines) {
    // Short and negative inputs are held at 0: one line gives 0 records, not -1.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {102, 100}, {-1, 0}};
    for (const auto& [lines, records] : cases) EXPECT_EQ(batch::numberOfRecords(lines), records) << lines;
}

TEST(RecordCount, CountsTheNonBlankLinesOfAFile) {
    struct Case {
        const char* bytes;
        int nonBlank;
    };
    // Counting follows the reader's line rules: Ctrl-Z hides what comes after it, and lone CRs
    // leave a single line.
    const Case cases[] = {
        {"", 0},
        {"\n \n\t\r\n", 0},
        {"L\n", 1},
        {"L\r\n\r\nT\r\n", 2},
        {"\nL\n\nT\n \n1\n\t\n2\n3", 5},
        {"L\nT\n1\n\x1A"
         "2\n3\n",
         3},
        {"L\rT\r1\r2\r", 1},
    };
    testing_support::TempFolder folder;
    int index = 0;
    for (const Case& c : cases) {
        const auto file = folder.write("count" + std::to_string(index++) + ".txt", c.bytes);
        EXPECT_EQ(batch::countNonBlankLines(file), c.nonBlank) << c.bytes;
        // For example, 5 non-blank lines must give 3 records.
        EXPECT_EQ(batch::numberOfRecordsInFile(file), batch::numberOfRecords(c.nonBlank)) << c.bytes;
    }
}

TEST(RecordCount, AMissingFileIsAnError) {
    testing_support::TempFolder folder;
    EXPECT_THROW(batch::numberOfRecordsInFile(folder.path() / "none.txt"), batch::FileError);
}

}  // namespace
