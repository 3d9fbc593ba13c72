/*
 * Writes byte strings to files in a temporary folder and checks what batch::BatchFileReader makes
 * of them: the numbered lines, how each one ended, and the tallies. Two tables drive most of it,
 * and their rows are read again with every size in kBufferSizes, so a result that depends on where
 * a buffer ends shows up as a failure. readAll drains a reader for whole-file comparisons, while
 * the tally test runs its own loop because it compares other fields. The remaining tests cover a
 * long line, a reader moved in mid-file, and failures, which go through expectFileError.
 */
#include "batch/BatchFileReader.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

// Calls next() until it returns an empty optional, so the reader comes back at its end. It starts
// from wherever the reader stands, which lets the move test collect just the lines left over.
Lines readAll(batch::BatchFileReader& reader) {
    Lines lines;
    while (auto line = reader.next()) lines.emplace_back(line->number.value(), line->text);
    return lines;
}

struct Case {
    const char* name;
    // A std::string and not a char pointer, since the last row holds NULs. A plain literal
    // converted to it would still stop at its first NUL, so such a row has to go through bytes().
    std::string bytes;
    Lines expected;
};

// std::string(literal, size) keeps embedded NULs.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the NUL that ends the literal, so "\0\0\n" has N = 4 and gives 3 bytes.
    return std::string(literal, N - 1);
}

const std::vector<Case>& cases() {
    // Numbers count the lines returned, not those in the file: in "L\n  \x1Axx\nT\n" the cut
    // leaves two blanks, that line is dropped, and T is number 2. Literals are split after \x1A
    // where a digit follows, because a hex escape takes in all the hex digits after it.
    static const std::vector<Case> table{
        {"empty file", "", {}},
        {"only blank lines", " \n\t\t\n\r\n \x0B\x0C \n", {}},
        {"only blanks, no line end", "  \t ", {}},
        {"one non-blank line", "Layout\n", {{1, "Layout"}}},
        {"two non-blank lines", "Layout\nOla $par1$\n", {{1, "Layout"}, {2, "Ola $par1$"}}},
        {"blank lines anywhere keep the numbering",
         "\n \t\nLayout\n\t\t\nOla\n \n123;Ana\n\t \n\n456;Bia\n\n",
         {{1, "Layout"}, {2, "Ola"}, {3, "123;Ana"}, {4, "456;Bia"}}},
        {"label and template untrimmed",
         "  Label  \n\tTempl \t\n  123 ; Ana ;  \n",
         {{1, "  Label  "}, {2, "\tTempl \t"}, {3, "  123 ; Ana ;  "}}},
        {"CR LF ends", "L\r\nT\r\n1;a\r\n", {{1, "L"}, {2, "T"}, {3, "1;a"}}},
        {"mixed LF and CR LF", "L\nT\r\n1\n2\r\n", {{1, "L"}, {2, "T"}, {3, "1"}, {4, "2"}}},
        {"lone CRs make one line", "L\rT\r123;Ana\r", {{1, "LT123;Ana"}}},
        {"lone CR inside a line is dropped", "a\rb\nc\r\r\nd", {{1, "ab"}, {2, "c"}, {3, "d"}}},
        {"last line without end", "L\nT\n123;Ana", {{1, "L"}, {2, "T"}, {3, "123;Ana"}}},
        {"last line of blanks without end", "L\n \t", {{1, "L"}}},
        {"Ctrl-Z at the start of a line ends the file",
         "L\nT\n\x1A"
         "123\n456\n",
         {{1, "L"}, {2, "T"}}},
        {"Ctrl-Z as the first byte", "\x1AL\nT\n", {}},
        {"Ctrl-Z after a blank line",
         "L\n\n\x1A"
         "9\n",
         {{1, "L"}}},
        {"Ctrl-Z right after CR LF", "L\r\n\x1A\r\nT\r\n", {{1, "L"}}},
        {"Ctrl-Z inside a line cuts it",
         "L\nT\n123;Ana\x1Alixo;x\r\n456;Bia\n",
         {{1, "L"}, {2, "T"}, {3, "123;Ana"}, {4, "456;Bia"}}},
        {"skipped rest holds CRs and Ctrl-Z", "L\x1Ax\ry\x1Az\nT", {{1, "L"}, {2, "T"}}},
        {"Ctrl-Z inside the last line", "L\nT\x1Azzz", {{1, "L"}, {2, "T"}}},
        {"Ctrl-Z leaving a blank line", "L\n  \x1Axx\nT\n", {{1, "L"}, {2, "T"}}},
        {"high bytes are text, not blanks", "\xE9L\xE9\n\xA0\n", {{1, "\xE9L\xE9"}, {2, "\xA0"}}},
        {"control bytes kept inside a raw line", bytes("\0\x01L\x1F\n\0\0\n"), {{1, bytes("\0\x01L\x1F")}}},
    };
    return table;
}

// Small buffers put every line end, CR and Ctrl-Z on a buffer boundary somewhere.
const std::size_t kBufferSizes[] = {1, 2, 3, 5, batch::BatchFileReader::kDefaultBufferSize};

TEST(BatchFileReader, ReadsTheLineCasesWithAnyBufferSize) {
    testing_support::TempFolder folder;
    int index = 0;
    for (const Case& c : cases()) {
        // The index keeps file names unique. The file is written once per row and opened anew for
        // each buffer size.
        const auto file = folder.write("case" + std::to_string(index++) + ".txt", c.bytes);
        for (std::size_t size : kBufferSizes) {
            batch::BatchFileReader reader(file, size);
            EXPECT_EQ(readAll(reader), c.expected) << c.name << " (buffer " << size << ")";
            // readAll has already had one empty result, so this is a second call past the end.
            // After a Ctrl-Z at the start of a line there are still bytes in the file, and a
            // reader that went on would return "123" here.
            EXPECT_FALSE(reader.next().has_value()) << c.name << ": end is sticky";
        }
    }
}

TEST(BatchFileReader, ReadsALineLongerThanTheBuffer) {
    testing_support::TempFolder folder;
    // Longer than three buffers, so the text has to be pieced together over several fills. The L
    // and T around it show that the neighbouring lines stay separate.
    const std::string longLine(3 * batch::BatchFileReader::kDefaultBufferSize + 17, 'x');
    const auto file = folder.write("long.txt", "L\r\n" + longLine + "\r\nT");
    batch::BatchFileReader reader(file);
    EXPECT_EQ(readAll(reader), (Lines{{1, "L"}, {2, longLine}, {3, "T"}}));
}

TEST(BatchFileReader, MovedReaderGoesOnWhereTheOldOneStopped) {
    testing_support::TempFolder folder;
    const auto file = folder.write("move.txt", "a\nb\nc\n");
    // With a one-byte buffer "b" and "c" are still unread in the file after the first line. The
    // move therefore has to carry over the open file, and the line count too, or "b" would be
    // number 1.
    batch::BatchFileReader first(file, 1);
    ASSERT_EQ(first.next()->text, "a");
    batch::BatchFileReader second(std::move(first));
    EXPECT_EQ(readAll(second), (Lines{{2, "b"}, {3, "c"}}));
}

// What the pre-send check learns from the reader: line ends, lone CRs, a cutting Ctrl-Z.
TEST(BatchFileReader, TellsHowEachLineWasReadAndTalliesTheRest) {
    using batch::LineEnd;
    // How a line was read, without its text and number, which the first table covers. The field
    // order must match the braces that build it in the reading loop.
    struct LineHow {
        LineEnd end;
        int loneCrs;
        bool cut;
        bool operator==(const LineHow&) const = default;
    };
    struct TallyCase {
        const char* name;
        std::string bytes;
        std::vector<LineHow> lines;
        // The end counts include blank lines: "L\n\r\n \nT\r\n" has 2 blank lines, 2 LF ends and 2
        // CR LF ends, though just two lines are returned. CRs skipped after a Ctrl-Z are not
        // tallied as lone.
        std::int64_t blank, lf, crlf, lone;
        // Offset of the byte after the Ctrl-Z that ended the file, empty if none did. In
        // "a\nb\n\x1Arest\n" the Ctrl-Z is at offset 4, so this is 5. A Ctrl-Z inside a line sets
        // cut and leaves this empty.
        std::optional<std::uint64_t> stop;
    };
    const TallyCase table[] = {
        {"LF ends", "L\nT\n", {{LineEnd::LineFeed, 0, false}, {LineEnd::LineFeed, 0, false}}, 0, 2, 0, 0, {}},
        {"CR LF ends and a last line without end",
         "L\r\nT",
         {{LineEnd::CarriageReturnLineFeed, 0, false}, {LineEnd::None, 0, false}},
         0,
         0,
         1,
         0,
         {}},
        {"mixed ends, blank lines counted",
         "L\n\r\n \nT\r\n",
         {{LineEnd::LineFeed, 0, false}, {LineEnd::CarriageReturnLineFeed, 0, false}},
         2,
         2,
         2,
         0,
         {}},
        {"lone CRs inside a line", "a\rb\rc\n", {{LineEnd::LineFeed, 2, false}}, 0, 1, 0, 2, {}},
        {"CR CR LF: one lone, one end", "a\r\r\n", {{LineEnd::CarriageReturnLineFeed, 1, false}}, 0, 0, 1, 1, {}},
        {"trailing lone CR at the end of the file", "a\r", {{LineEnd::None, 1, false}}, 0, 0, 0, 1, {}},
        {"lone CR in a blank line only tallied", "a\n\r \n", {{LineEnd::LineFeed, 0, false}}, 1, 2, 0, 1, {}},
        {"Ctrl-Z inside a line, CR LF after the skipped rest",
         "a\x1Ax\ry\r\nb\n",
         {{LineEnd::CarriageReturnLineFeed, 0, true}, {LineEnd::LineFeed, 0, false}},
         0,
         1,
         1,
         0,
         {}},
        {"Ctrl-Z starting a line stops, offset after it",
         "a\nb\n\x1Arest\n",
         {{LineEnd::LineFeed, 0, false}, {LineEnd::LineFeed, 0, false}},
         0,
         2,
         0,
         0,
         5},
        {"Ctrl-Z as the last byte", "a\r\n\x1A", {{LineEnd::CarriageReturnLineFeed, 0, false}}, 0, 0, 1, 0, 4},
        {"no line after the last end", "a\n", {{LineEnd::LineFeed, 0, false}}, 0, 1, 0, 0, {}},
    };
    testing_support::TempFolder folder;
    int index = 0;
    for (const TallyCase& c : table) {
        const auto file = folder.write("tally" + std::to_string(index++) + ".txt", c.bytes);
        for (std::size_t size : kBufferSizes) {
            batch::BatchFileReader reader(file, size);
            std::vector<LineHow> lines;
            while (auto line = reader.next()) lines.push_back({line->end, line->loneCarriageReturns, line->cutAtCtrlZ});
            const std::string where = std::string(c.name) + " (buffer " + std::to_string(size) + ")";
            EXPECT_TRUE(lines == c.lines) << where;
            // The tallies are compared once the loop has drained the reader, so blank lines and a
            // Ctrl-Z after the last returned line are in them.
            EXPECT_EQ(reader.tally().blankLines, c.blank) << where;
            EXPECT_EQ(reader.tally().lineFeedEnds, c.lf) << where;
            EXPECT_EQ(reader.tally().crLfEnds, c.crlf) << where;
            EXPECT_EQ(reader.tally().loneCarriageReturns, c.lone) << where;
            EXPECT_EQ(reader.tally().stoppedAtCtrlZ, c.stop) << where;
        }
    }
}

std::string reason(int error) {
    return std::generic_category().message(error);
}

// Expects a batch::FileError for this path with the reason why, a text made by reason(). An
// exception of another type is not caught here and fails the test.
void expectFileError(const std::filesystem::path& path, const std::string& why) {
    try {
        batch::BatchFileReader reader(path);
        // Opening may succeed and the failure come with the first read, so the reader has to be
        // drained inside the try as well.
        readAll(reader);
        ADD_FAILURE() << "no error for " << path;
    } catch (const batch::FileError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\"" + path.string() + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(why), std::string::npos) << message;
        // The parts the window words its own box from.
        EXPECT_EQ(e.path(), path);
        // The number is compared through its message because why is a text, made from the same
        // category.
        EXPECT_EQ(std::generic_category().message(e.errorNumber()), why);
    }
}

TEST(BatchFileReader, FailsNamingTheFileAndTheReason) {
    testing_support::TempFolder folder;
    expectFileError(folder.path() / "missing.txt", reason(ENOENT));
    expectFileError(folder.path(), reason(EISDIR));
    expectFileError(folder.path() / "missing" / "nested.txt", reason(ENOENT));
}

TEST(BatchFileReader, FailsOnAFileThatCannotBeRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    testing_support::TempFolder folder;
    const auto file = folder.write("locked.txt", "L\nT\n");
    // The folder can still be removed afterwards, since deleting a file depends on the permissions
    // of its folder and not on its own.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    expectFileError(file, reason(EACCES));
}

// A failed read must come out as an error. Taken for the end of the file, it would look like an
// empty batch.
TEST(BatchFileReader, FailsOnAReadErrorAfterOpening) {
    // Opens fine, but reading address 0 of our own memory fails with EIO.
    const std::filesystem::path file = "/proc/self/mem";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no /proc";
    expectFileError(file, reason(EIO));
}

}  // namespace
