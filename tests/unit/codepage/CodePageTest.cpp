#include "common/CodePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Windows1252Table.h"

namespace {

// Every byte against the published table; an undefined byte is the C1 control of its value.
TEST(CodePage, MapsEveryByteAsThePublishedTable) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const char16_t published = testing_support::windows1252CodePoint(byte);
        const char16_t expected = published != 0 || b == 0 ? published : char16_t{byte};
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(codepage::toUtf16(one), std::u16string(1, expected)) << std::hex << b;
        EXPECT_EQ(codepage::fromUtf16(std::u16string(1, expected)), one) << std::hex << b;
        if (published != 0) {
            EXPECT_EQ(codepage::utf8ToCp1252Exact(codepage::utf16ToUtf8(std::u16string(1, published))),
                      common::Cp1252Text(one))
                << std::hex << b;
        }
    }
}

TEST(CodePage, EveryByteRoundTripsThroughUtf16AndUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::u16string wide = codepage::toUtf16(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(codepage::fromUtf16(wide), all);
    const common::Cp1252View every(all);
    EXPECT_EQ(codepage::fromUtf8(codepage::toUtf8(every)), common::Cp1252Text(every));
    EXPECT_EQ(codepage::utf16ToUtf8(wide), codepage::toUtf8(every));
    EXPECT_EQ(codepage::utf8ToUtf16(codepage::toUtf8(every)), wide);
}

TEST(CodePage, MapsTheHighRangeByTheTable) {
    struct Case {
        unsigned char byte;
        char16_t unit;
    };
    // Between 0x80 and 0x9F the code point usually differs from the byte (0x80 is U+20AC), except
    // for undefined bytes such as 0x81. From 0xA0 up the two are equal.
    const Case cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x93, 0x201C},
        {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE7, 0x00E7}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        const std::string one(1, static_cast<char>(c.byte));
        EXPECT_EQ(codepage::toUtf16(one), std::u16string(1, c.unit)) << int(c.byte);
        EXPECT_EQ(codepage::fromUtf16(std::u16string(1, c.unit)), one) << int(c.byte);
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // Each character without a byte costs one question mark, and its neighbours a and b keep their
    // places.
    EXPECT_EQ(codepage::fromUtf16(u"a\u0394b\u4E2D"), "a?b?");
    EXPECT_EQ(codepage::fromUtf16(u"\U0001F600"), "?");                        // surrogate pair: one character
    EXPECT_EQ(codepage::fromUtf16(std::u16string(1, char16_t(0xD800))), "?");  // lone surrogate
    EXPECT_EQ(codepage::fromUtf8("\xC3\xA7\xE2\x82\xAC"), "\xE7\x80");         // c cedilla, euro
    EXPECT_EQ(codepage::fromUtf8("x\xC3"), "x?");                              // truncated sequence
    EXPECT_EQ(codepage::fromUtf8("\xC0\xAF"), "?");                            // overlong form
}

TEST(CodePage, UpperCasesByTheCodePageRules) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A fixed offset would not do for the high range: 0xE1 to 0xC1 is 0x20 and 0x9A to 0x8A is
    // 0x10. Taking 0x20 from 0xFF would give 0xDF, the sharp s, instead of 0x9F.
    const Case cases[] = {
        {"abc xyz 019", "ABC XYZ 019"},
        {"\xE1\xE7\xE3\xE9\xF5\xFC", "\xC1\xC7\xC3\xC9\xD5\xDC"},  // accented Portuguese letters
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},                  // s/z caron, oe, y diaeresis
        {"\xDF\xB5\xF7", "\xDF\xB5\xF7"},                          // sharp s and micro: capital outside; division sign
        {"ABC\xC7", "ABC\xC7"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(codepage::toUpper(c.in), c.out) << c.in;
}

TEST(CodePage, ComparesNamesWithoutRegardToCase) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"TForm1", "tform1", true},
        {"edtlogin_Text", "EDTLOGIN_TEXT", true},
        {"situa\xE7\xE3o", "SITUA\xC7\xC3O", true},  // c cedilla, a tilde
        {"\x9C\xFF", "\x8C\x9F", true},              // oe, y diaeresis
        {"\xDF", "SS", false},                       // sharp s has no capital here
        {"a", "\xE1", false},                        // an accent is not its letter
        {"abc", "abcd", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        // Both orders are tried because the result must not depend on which name comes first.
        EXPECT_EQ(codepage::sameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(codepage::sameIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(CodePage, TellsWellFormedUtf8FromTheRest) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The refused forms would decode to something if the rules were looser: C0 AF and E0 80 AF to
    // a slash, ED A0 80 to U+D800, F4 90 80 80 to U+110000. Where a hex escape is followed by the
    // letter a, the literal is split, since the a would otherwise be read as another hex digit.
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "Ola Joao", true},
        {"two-byte a acute", "Ol\xC3\xA1", true},
        {"three-byte euro", "\xE2\x82\xAC", true},
        {"four-byte emoji", "\xF0\x9F\x98\x80", true},
        {"Windows-1252 a acute", "Ol\xE1", false},
        {"lone continuation byte", "\x80", false},
        {"truncated sequence at the end", "\xC3", false},
        {"truncated before ascii",
         "\xE2\x82"
         "a",
         false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"surrogate half", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(codepage::isValidUtf8(c.text), c.valid) << c.name;
}

TEST(CodePage, ConvertsUtf8ToWindows1252OnlyWhenEveryCharacterHasAByte) {
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::string> cp1252;
    };
    const Case cases[] = {
        {"ascii unchanged", "Oi $par1$;", std::string("Oi $par1$;")},
        {"Latin-1 letters", "Ol\xC3\xA1 Jo\xC3\xA3o", std::string("Ol\xE1 Jo\xE3o")},
        {"euro and curly quote from the high range", "\xE2\x82\xAC \xE2\x80\x9C", std::string("\x80 \x93")},
        {"a literal question mark stays", "?", std::string("?")},
        {"cyrillic has no byte", "\xD0\x96", std::nullopt},
        {"emoji has no byte", "ok \xF0\x9F\x98\x80", std::nullopt},
        {"byte-order mark has no byte",
         "\xEF\xBB\xBF"
         "a",
         std::nullopt},
        {"malformed input", "Ol\xE1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto converted = codepage::utf8ToCp1252Exact(common::Utf8View(c.utf8));
        EXPECT_EQ(converted.has_value(), c.cp1252.has_value()) << c.name;
        if (converted && c.cp1252) {
            EXPECT_EQ(converted->bytes(), *c.cp1252) << c.name;
        }
    }
}

}  // namespace
