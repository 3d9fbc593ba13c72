/*
 * Checks the conversion of UTF-8 text to Windows-1252 at two levels: single lines handed straight
 * to convertLine, and a whole file read line by line through RecipientFile. A line that cannot be
 * converted exactly comes back from the first as an empty optional and from the second as an
 * UnconvertibleLine exception.
 */
#include "dispatch/TextEncoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "common/CodePage.h"
#include "common/PathText.h"
#include "dispatch/RecipientFile.h"

namespace {

using dispatch::TextConversion;

TEST(TextEncoding, ConvertsALineOnlyWhenAskedAndOnlyExactly) {
    struct Case {
        const char* name;
        std::string text;
        int number;
        TextConversion conversion;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"no conversion keeps the bytes", "Ol\xC3\xA1", 3, TextConversion::None, std::string("Ol\xC3\xA1")},
        {"UTF-8 letters become their byte", "Ol\xC3\xA1 Jo\xC3\xA3o", 3, TextConversion::Utf8ToWindows1252,
         std::string("Ol\xE1 Jo\xE3o")},
        {"the byte-order mark of line 1 goes", "\xEF\xBB\xBFLayout", 1, TextConversion::Utf8ToWindows1252,
         std::string("Layout")},
        {"elsewhere it has no byte", "\xEF\xBB\xBFLayout", 2, TextConversion::Utf8ToWindows1252, std::nullopt},
        {"a character without a byte refuses", "\xE2\x9C\x93 ok", 4, TextConversion::Utf8ToWindows1252, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dispatch::convertLine(c.text, batch::LineNumber(c.number), c.conversion), c.expected) << c.name;
}

TEST(TextEncoding, ALineThatCannotBeConvertedNamesItsFileInTheToolsCodePage) {
    testing_support::TempFolder folder;
    // "joão.txt": UTF-8 on disk; its error is a Windows-1252 text, as every error of the sends.
    const std::filesystem::path file = folder.path() / common::pathFromText(common::Utf8View("jo\xC3\xA3o.txt"));
    std::ofstream(file, std::ios::binary) << "Layout\r\nOl\xC3\xA1\r\n\xE2\x9C\x93;x\r\n";
    // The error quotes the whole path, so the whole path is converted here, not just the file
    // name.
    const std::string shown = codepage::fromUtf8(common::pathText(file)).bytes();
    ASSERT_NE(shown.find("jo\xE3o.txt"), std::string::npos);
    dispatch::RecipientFile recipients(file, TextConversion::Utf8ToWindows1252);
    // "Layout" and "Olá" convert. The third line begins with U+2713, which Windows-1252 lacks, so
    // the exception comes from the third call.
    ASSERT_TRUE(recipients.next());
    ASSERT_TRUE(recipients.next());
    try {
        recipients.next();
        FAIL() << "the third line has no Windows-1252 byte";
    } catch (const dispatch::UnconvertibleLine& error) {
        EXPECT_EQ(std::string(error.what()),
                  "A linha 3 de \"" + shown + "\" nao pode ser convertida para Windows-1252");
    }
}

}  // namespace
