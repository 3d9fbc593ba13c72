#include "dispatch/BatchCheck.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using dispatch::FindingKind;
using dispatch::Verdict;

// What a test expects of one finding: its kind, its line and its first line (duplicates)
// and count where the kind has one; detail only when given.
struct Expected {
    // These four fields are all that is compared, so findings that differ in anything else look
    // alike: the ones for $par6$ and $PAR1$ are both {UnfilledPlaceholder, 2}.
    FindingKind kind;
    // Stays 0 for findings about the file as a whole, such as Utf8Text or MixedLineEnds.
    int line = 0;
    // Its unit depends on the kind: digits for a phone of the wrong length (9 for 119876543),
    // fields including the phone for TooManyFields, messages for LongMessages, and bytes left
    // unread for CtrlZBeforeEnd, where "11987654322;Bia\r\n" makes 17.
    std::int64_t count = 0;
    int firstLine = 0;
    bool operator==(const Expected&) const = default;
};

// GoogleTest picks this up when it prints a vector of Expected, so a failed comparison shows codes
// and lines where it would otherwise dump raw bytes.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << dispatch::findingCode(e.kind) << "@" << e.line << " count " << e.count << " first " << e.firstLine;
}

// Keeps the order of the findings, which makes that order part of what the table checks.
std::vector<Expected> found(const dispatch::BatchCheck& check) {
    std::vector<Expected> out;
    for (const auto& f : check.findings) out.push_back({f.kind, f.line.value(), f.count, f.firstLine.value()});
    return out;
}

template <std::size_t N>
std::string raw(const char (&literal)[N]) {
    // Drops the NUL that ends the literal and keeps those inside it. A "\0" followed by a digit
    // has to be split into two literals, as in the UTF-16 row, or the digit would join the octal
    // escape.
    return std::string(literal, N - 1);
}

const std::string kHead = "Layout 1\r\nOla $par1$, pedido $par2$\r\n";

struct Case {
    const char* name;
    std::string bytes;
    // The complete list in the order reported: an extra finding fails the row just as a missing
    // one does, so a new row must be faultless in all other respects.
    std::vector<Expected> findings;
    Verdict verdict;
};

// One case per finding, and the clean files that must give none.
const std::vector<Case>& cases() {
    // Several rows sit on both sides of a limit. Phones of 9 and 14 digits are reported while
    // those of 10 and 13 pass, and a message of 161 characters counts as long while 160 does not.
    // In the row on parameters, six give 7 fields with the phone, but five followed by a closing
    // semicolon give no finding. Rows on message length use the template $par1$, so that the
    // parameter alone is the message.
    static const std::vector<Case> table{
        {"clean ASCII file: nothing to say", kHead + "11987654321;Ana;1\r\n11987654322;Bia;2\r\n", {}, Verdict::Ok},
        {"clean Windows-1252 file", "Layout\r\nOl\xE1 $par1$\r\n11987654321;Jo\xE3o\r\n", {}, Verdict::Ok},
        {"empty file", "", {{FindingKind::NoRecipients}}, Verdict::Blocking},
        {"label and template only", kHead, {{FindingKind::NoRecipients}}, Verdict::Blocking},
        {"UTF-8 file: the trap",
         "Layout\r\nOl\xC3\xA1 $par1$\r\n11987654321;Jo\xC3\xA3o\r\n",
         {{FindingKind::Utf8Text}},
         Verdict::Warnings},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFLayout\r\nOl\xC3\xA1\r\n11987654321\r\n",
         {{FindingKind::Utf8Text}},
         Verdict::Warnings},
        {"UTF-8 with a character Windows-1252 lacks",
         "Layout\r\nOl\xC3\xA1\r\n11987654321;\xD0\x96\r\n",
         {{FindingKind::Utf8Text}, {FindingKind::Utf8NotConvertible, 3}},
         Verdict::Warnings},
        {"UTF-16 is not text",
         raw("\xFF\xFEL\0a\0y\0\r\0\n\0T\0\r\0\n\0"
             "1\0\r\0\n\0"),
         {{FindingKind::NotText, 0, 10}},
         Verdict::Blocking},
        {"binary data is not text",
         raw("\x7F"
             "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\n\0\0\0\0\0\0\n\x10\0\0"),
         {{FindingKind::NotText, 0, 20}},
         Verdict::Blocking},
        {"a NUL byte in one recipient",
         kHead + raw("11987654321;Ana\0;1\r\n11987654322;Bia;2\r\n"),
         {{FindingKind::NulBytes, 3, 1}},
         Verdict::Warnings},
        {"other control characters",
         kHead + "11987654321;Ana\x07\x0B;1\r\n11987654322;Bia\t;2\r\n",
         {{FindingKind::ControlCharacters, 3, 2}},
         Verdict::Warnings},
        // The second recipient ends up in the first one's par1.
        {"lone CR joins lines",
         kHead + "11987654321;Ana\r11987654322;Bia\r\n",
         {{FindingKind::LoneCarriageReturns, 3, 1}},
         Verdict::Warnings},
        {"Ctrl-Z inside a line",
         kHead + "11987654321;Ana\x1Alost\r\n11987654322;Bia\r\n",
         {{FindingKind::CtrlZInsideLine, 3}},
         Verdict::Warnings},
        {"Ctrl-Z before the end loses lines",
         kHead + "11987654321;Ana\r\n\x1A"
                 "11987654322;Bia\r\n",
         {{FindingKind::CtrlZBeforeEnd, 0, 17}},
         Verdict::Warnings},
        {"Ctrl-Z as the last byte is only an end mark", kHead + "11987654321;Ana\r\n\x1A", {}, Verdict::Ok},
        {"mixed line ends",
         "Layout\nOla $par1$\r\n11987654321;Ana\n11987654322;Bia\r\n",
         {{FindingKind::MixedLineEnds, 0, 2}},
         Verdict::Warnings},
        {"template with $par6$ and $PAR1$",
         "Layout\r\nOla $par1$ $par6$ $PAR1$ $par6$\r\n11987654321;Ana\r\n",
         {{FindingKind::UnfilledPlaceholder, 2}, {FindingKind::UnfilledPlaceholder, 2}},
         Verdict::Warnings},
        {"empty phone", kHead + ";Ana;1\r\n", {{FindingKind::EmptyPhone, 3}}, Verdict::Warnings},
        {"phone with non-digits",
         kHead + "(11) 98765-4321;Ana\r\n11987654322 ;Bia\r\n",
         {{FindingKind::PhoneNotDigits, 3}, {FindingKind::PhoneNotDigits, 4}},
         Verdict::Warnings},
        {"phone too short and too long",
         kHead + "119876543;Ana\r\n11987654321012;Bia\r\n1198765432;Cid\r\n1198765432101;Dan\r\n",
         {{FindingKind::PhoneTooShort, 3, 9}, {FindingKind::PhoneTooLong, 4, 14}},
         Verdict::Warnings},
        {"phone repeated, first line named",
         kHead + "11987654321;Ana\r\n\r\n11987654322;Bia\r\n11987654321;Ana de novo\r\n",
         {{FindingKind::DuplicatePhone, 5, 0, 3}},
         Verdict::Warnings},
        // Leading zeros make another phone; every later repeat names the earliest line.
        {"phone three times, and with a leading zero",
         kHead + "11987654321;a\r\n011987654321;b\r\n11987654321;c\r\n011987654321;d\r\n11987654321;e\r\n",
         {{FindingKind::DuplicatePhone, 5, 0, 3},
          {FindingKind::DuplicatePhone, 6, 0, 4},
          {FindingKind::DuplicatePhone, 7, 0, 3}},
         Verdict::Warnings},
        // Phones that are not short runs of digits repeat too, among the others by line.
        {"repeats of odd phones keep their place in line order",
         kHead + "(11) 9876;a\r\n11987654321;b\r\n(11) 9876;c\r\n11987654321;d\r\n" + std::string(20, '9') + ";e\r\n" +
             std::string(20, '9') + ";f\r\n",
         {{FindingKind::PhoneNotDigits, 3},
          {FindingKind::PhoneNotDigits, 5},
          {FindingKind::DuplicatePhone, 5, 0, 3},
          {FindingKind::DuplicatePhone, 6, 0, 4},
          {FindingKind::PhoneTooLong, 7, 20},
          {FindingKind::PhoneTooLong, 8, 20},
          {FindingKind::DuplicatePhone, 8, 0, 7}},
         Verdict::Warnings},
        // Within a line: what is wrong with the phone, the repeat, then the fields and the message.
        {"a repeat among the other findings of its line",
         "Layout\r\n$par1$\r\n119876543;a\r\n119876543;;b;c;d;e;f\r\n",
         {{FindingKind::PhoneTooShort, 3, 9},
          {FindingKind::PhoneTooShort, 4, 9},
          {FindingKind::DuplicatePhone, 4, 0, 3},
          {FindingKind::TooManyFields, 4, 7},
          {FindingKind::EmptyMessage, 4}},
         Verdict::Warnings},
        {"more than five parameters",
         kHead + "11987654321;a;b;c;d;e\r\n11987654322;a;b;c;d;e;f\r\n11987654323;a;b;c;d;e;\r\n",
         {{FindingKind::TooManyFields, 4, 7}},
         Verdict::Warnings},
        {"empty composed message",
         "Layout\r\n$par1$\r\n11987654321;Ana\r\n11987654322;\r\n11987654323; \r\n",
         {{FindingKind::EmptyMessage, 4}, {FindingKind::EmptyMessage, 5}},
         Verdict::Warnings},
        {"message longer than the scheduled send keeps",
         "Layout\r\n$par1$\r\n11987654321;" + std::string(161, 'x') + "\r\n11987654322;" + std::string(160, 'x') +
             "\r\n",
         {{FindingKind::LongMessages, 0, 1}},
         Verdict::Warnings},
    };
    return table;
}

TEST(BatchCheck, FindsWhatEachFixtureHolds) {
    testing_support::TempFolder folder;
    int index = 0;
    for (const Case& c : cases()) {
        const auto file = folder.write("check" + std::to_string(index++) + ".txt", c.bytes);
        const dispatch::BatchCheck check = dispatch::checkBatchFile(file);
        // Compares kinds, lines, counts and order in one go; the verdict is checked apart, since
        // it is derived from the findings and could be wrong while they are right.
        EXPECT_EQ(found(check), c.findings) << c.name;
        EXPECT_EQ(check.verdict(), c.verdict) << c.name;
    }
}

TEST(BatchCheck, NamesTheEncodingPureAsciiBeingNoQuestion) {
    struct EncodingCase {
        const char* name;
        std::string bytes;
        dispatch::TextEncoding encoding;
        // Kept apart from the encoding. In the row with a BOM the rest of the text is plain ASCII,
        // so the mark alone makes the file UTF-8.
        bool bom;
    };
    // What decides is whether the high bytes form valid sequences. \xC3\xA1 is a complete UTF-8
    // character, but \xE3 calls for two continuation bytes and the "o" after it in "Jo\xE3o" is
    // not one.
    const EncodingCase table[] = {
        // Valid UTF-8 and plausible Windows-1252 at once: the same bytes either way.
        {"pure ASCII", kHead + "11987654321;Ana\r\n", dispatch::TextEncoding::Ascii, false},
        {"Windows-1252", "L\r\nOl\xE1\r\n11987654321;Jo\xE3o\r\n", dispatch::TextEncoding::Windows1252, false},
        // One line that is not well-formed UTF-8 makes the whole file Windows-1252.
        {"UTF-8 but one Windows-1252 line", "L\r\nOl\xC3\xA1\r\n11987654321;Jo\xE3o\r\n",
         dispatch::TextEncoding::Windows1252, false},
        {"UTF-8", "L\r\nOl\xC3\xA1\r\n11987654321\r\n", dispatch::TextEncoding::Utf8, false},
        {"UTF-8 with BOM", "\xEF\xBB\xBFL\r\nOla\r\n11987654321\r\n", dispatch::TextEncoding::Utf8, true},
        // The rest after a Ctrl-Z is never sent, so it cannot make the file UTF-8.
        {"UTF-8 only after a Ctrl-Z", kHead + "11987654321;Ana\x1A\xC3\xA1\r\n", dispatch::TextEncoding::Ascii, false},
    };
    testing_support::TempFolder folder;
    int index = 0;
    for (const auto& c : table) {
        const auto file = folder.write("enc" + std::to_string(index++) + ".txt", c.bytes);
        const auto check = dispatch::checkBatchFile(file);
        EXPECT_EQ(check.encoding.encoding, c.encoding) << c.name;
        EXPECT_EQ(check.encoding.byteOrderMark, c.bom) << c.name;
    }
}

TEST(BatchCheck, ReportsWhatTheSendsWouldRead) {
    testing_support::TempFolder folder;
    const auto file = folder.write("figures.txt",
                                   "\r\n  Layout X  \r\n\r\nOi $par2$ e $par1$ $par9$\r\n \t\r\n"
                                   "11987654321;Ana;Bia\r\n11987654322;" +
                                       std::string(200, 'y') +
                                       "\r\n\r\n"
                                       "11987654323;Jos\xE9\r\n11987654324;{x}\r\n");
    const auto check = dispatch::checkBatchFile(file);
    // The blanks around the label are kept, as the reader does not trim lines.
    EXPECT_EQ(check.layoutLabel, "  Layout X  ");
    EXPECT_EQ(check.messageTemplate, "Oi $par2$ e $par1$ $par9$");
    EXPECT_EQ(check.recipientLines, 4);
    EXPECT_EQ(check.blankLines, 4);
    // In ascending order, although the template names $par2$ before $par1$. The $par9$ is listed
    // apart because no parameter fills it, and it stays in the composed text.
    EXPECT_EQ(check.placeholdersUsed, (std::vector<int>{1, 2}));
    EXPECT_EQ(check.unfilledPlaceholders, (std::vector<std::string>{"$par9$"}));
    // "Oi  e <200 y> $par9$": 13 characters around the 200.
    EXPECT_EQ(check.messages.longest, 213);
    EXPECT_EQ(check.messages.longestLine, batch::LineNumber(4));
    // Just the message of 213 characters is above the 160 that the scheduled send keeps.
    EXPECT_EQ(check.messages.overLimit, 1);
    // "Jos\xE9": é is in the GSM alphabet; the braces take two septets each.
    EXPECT_EQ(check.messages.gsm7Messages, 4);
    EXPECT_EQ(check.messages.ucs2Messages, 0);
    // A text over 160 septets is split into parts of 153, so 213 needs two.
    EXPECT_EQ(check.messages.mostParts, 2);
    // Two parts for the long message and one for each of the other three.
    EXPECT_EQ(check.messages.totalParts, 5);
}

// envio.TamanhoMaximo: messages longer than the store's width are counted and warned of.
TEST(BatchCheck, WarnsOfMessagesLongerThanTheStoresWidth) {
    testing_support::TempFolder folder;
    const auto file =
        folder.write("widths.txt", "L\r\n$par1$\r\n11987654321;" + std::string(100, 'a') + "\r\n11987654322;" +
                                       std::string(101, 'b') + "\r\n11987654323;" + std::string(150, 'c') + "\r\n");
    // The messages are 100, 101 and 150 characters long and the width itself is still allowed: 100
    // leaves two over, 101 leaves one, 150 none. An empty width turns the check off.
    const struct {
        std::optional<std::int64_t> width;
        std::int64_t over;
    } cases[] = {{std::nullopt, 0}, {100, 2}, {101, 1}, {150, 0}, {1, 3}};
    for (const auto& c : cases) {
        // Names the width in a failure message, with -1 standing for no width.
        SCOPED_TRACE(c.width.value_or(-1));
        const auto check = dispatch::checkBatchFile(file, nullptr, c.width);
        EXPECT_EQ(check.messages.overStoreWidth, c.over);
        // This local variable hides the function found for the rest of the loop body.
        const auto found = std::find_if(check.findings.begin(), check.findings.end(),
                                        [](const auto& f) { return f.kind == dispatch::FindingKind::OverStoreWidth; });
        // An ASSERT and not an EXPECT, because the count is read through this iterator below and
        // must not be read from end().
        ASSERT_EQ(found != check.findings.end(), c.over > 0);
        if (c.over > 0) {
            EXPECT_EQ(found->count, c.over);
        }
        // All three messages are under 160 characters, so LongMessages cannot add a warning and
        // the verdict depends on the width alone.
        EXPECT_EQ(check.verdict(), c.over > 0 ? dispatch::Verdict::Warnings : dispatch::Verdict::Ok);
    }
}

TEST(BatchCheck, CountsAUtf8FilesCharactersNotItsBytes) {
    testing_support::TempFolder folder;
    // Both messages have 70 characters, but the second takes 71 bytes because its ã is two bytes
    // in UTF-8. Counting bytes would make the longest 71.
    const auto file = folder.write("utf8.txt", "L\r\n$par1$\r\n11987654321;" + std::string(70, 'a') +
                                                   "\r\n11987654322;\xC3\xA3" + std::string(69, 'a') + "\r\n");
    const auto check = dispatch::checkBatchFile(file);
    EXPECT_EQ(check.messages.longest, 70);
    // ã is not in the GSM alphabet: 70 UCS-2 characters are still one part.
    EXPECT_EQ(check.messages.gsm7Messages, 1);
    // 70 is the most that one UCS-2 part holds. Counted as 71, this message would need two parts
    // and the total below would be 3.
    EXPECT_EQ(check.messages.ucs2Messages, 1);
    EXPECT_EQ(check.messages.totalParts, 2);
}

TEST(BatchCheck, AMissingFileIsAnError) {
    testing_support::TempFolder folder;
    // A file that cannot be opened gives no result with a Blocking verdict; the exception is the
    // reader's own type, so a caller has to handle it apart from the findings.
    EXPECT_THROW(dispatch::checkBatchFile(folder.path() / "none.txt"), batch::FileError);
}

}  // namespace
