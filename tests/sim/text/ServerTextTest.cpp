/*
 * Checks the conversions between UTF-8, UTF-16 and Windows-1252, and a caseless comparison limited
 * to that code page. The first test walks all 256 bytes against a separate table; the others use
 * short lists of chosen strings. Two results are held apart: utf8ToVarchar() gives code-page
 * bytes, while throughCodePage() gives UTF-8 in which characters outside the code page are
 * replaced but the controls of undefined bytes survive.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerText.h"
#include "Windows1252Table.h"

namespace {

using namespace sim::text;

std::string utf8Of(char16_t unit) {
    return utf16ToUtf8(std::u16string(1, unit));
}

TEST(ServerText, ReadsEveryByteAsThePublishedTable) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // The table gives 0 for an undefined byte, which is also the real code point of byte 0, so
        // the checks below single out b == 0.
        const char16_t published = testing_support::windows1252CodePoint(byte);
        // The five undefined bytes read as the C1 control of the same value.
        const char16_t expected = published != 0 || b == 0 ? published : char16_t{byte};
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(utf8ToUtf16(cp1252ToUtf8(one)), std::u16string(1, expected)) << std::hex << b;
        if (published != 0 || b == 0) {
            EXPECT_EQ(utf8ToVarchar(utf8Of(expected)), one) << std::hex << b;
        } else {
            // The mapping is one-way here: byte 0x81 reads as U+0081, but U+0081 has no byte to go
            // back to.
            EXPECT_EQ(utf8ToVarchar(utf8Of(expected)), "?") << std::hex << b;
            EXPECT_EQ(throughCodePage(utf8Of(expected)), utf8Of(expected)) << std::hex << b;
        }
    }
}

TEST(ServerText, CharactersWithoutAByteBecomeQuestionMarks) {
    const struct {
        std::string utf8, varchar, literal;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"S\xc3\xa3o Jos\xc3\xa9", "S\xe3o Jos\xe9", "S\xc3\xa3o Jos\xc3\xa9"},
        {"\xe4\xb8\xad \xf0\x9f\x98\x80", "? ?", "? ?"},  // one '?' a character, however long its sequence
        {"\xce\x94x", "?x", "?x"},
        {"bad \xff tail", "bad ? tail", "bad ? tail"},
        {"\xc2\x81", "?", "\xc2\x81"},  // an undefined byte's control: kept by the literal only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToVarchar(c.utf8), c.varchar) << c.utf8;
        EXPECT_EQ(throughCodePage(c.utf8), c.literal) << c.utf8;
    }
}

TEST(ServerText, ConvertsBetweenUtf8AndUtf16) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"S\xc3\xa3o \xe2\x82\xac", u"S\u00e3o \u20ac"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},  // a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
    EXPECT_EQ(utf16ToUtf8(u"a" + std::u16string(1, char16_t(0xDC00)) + u"b"),
              "a\xef\xbf\xbd"
              "b");
    // The literal is split because a hex escape takes in any hex digits after it, and b is one.
    EXPECT_EQ(utf8ToUtf16("a\xff"
                          "b"),
              u"a\uFFFDb");
}

TEST(ServerText, FoldsCaseOnlyWithinTheCodePage) {
    // Folding pairs single characters and keeps accents, so sharp s doesn't match SS. Small y
    // diaeresis is byte 0xFF and its capital 0x9F, so a fixed distance of 0x20 between the cases
    // would miss that pair.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"abc", "ABC", true},
        {"jos\xc3\xa9 concei\xc3\xa7\xc3\xa3o", "JOS\xc3\x89 CONCEI\xc3\x87\xc3\x83O", true},
        {"\xc5\x93\xc5\xa1\xc5\xbe\xc3\xbf", "\xc5\x92\xc5\xa0\xc5\xbd\xc5\xb8", true},  // oe, s/z caron, y diaeresis
        {"\xc3\xbe\xc3\xb0", "\xc3\x9e\xc3\x90", true},                                  // thorn, eth
        {"\xc2\xb5", "\xce\x9c", false},  // micro's capital is Greek, outside the code page
        {"\xce\xb4", "\xce\x94", false},  // Greek delta: outside the code page, only itself
        {"\xc3\x9f", "SS", false},
        {"a", "\xc3\xa1", false},
        {"ab", "abc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(sameIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
