/*
 * Checks the estimate of how many SMS parts a text takes, first on whole texts through estimateSms
 * and then on single characters through gsmSeptets, whose 0, 1 or 2 explains the alphabet and
 * length expected of the texts.
 */
#include "dispatch/SmsParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SmsParts, EstimatesPartsByAlphabetAndLength) {
    struct Case {
        const char* name;
        std::u16string text;
        bool gsm7;
        std::int64_t length;
        // A single message holds 160 septets or 70 UCS-2 characters, but a split one only 153 or
        // 67 per part. So 307 septets need three parts (2 x 153 = 306), and so do 135 UCS-2
        // characters (2 x 67 = 134).
        std::int64_t parts;
    };
    const Case cases[] = {
        {"empty still one message", u"", true, 0, 1},
        {"160 GSM characters: one", std::u16string(160, u'a'), true, 160, 1},
        {"161 GSM characters: two parts of 153", std::u16string(161, u'a'), true, 161, 2},
        {"306 GSM: two", std::u16string(306, u'a'), true, 306, 2},
        {"307 GSM: three", std::u16string(307, u'a'), true, 307, 3},
        {"extension characters take two septets", std::u16string(80, u'{'), true, 160, 1},
        {"euro sign from the extension table", std::u16string(81, u'\u20AC'), true, 162, 2},
        {"GSM accented letters", u"\u00E9\u00E8\u00E0\u00C7\u00F1\u00FC\u00C5\u00DF\u00A3@$_", true, 12, 1},
        {"a tilde vowel forces UCS-2", u"Jo\u00E3o", false, 4, 1},
        {"70 UCS-2 characters: one", u"\u00E3" + std::u16string(69, u'a'), false, 70, 1},
        {"71 UCS-2 characters: two parts of 67", u"\u00E3" + std::u16string(70, u'a'), false, 71, 2},
        {"135 UCS-2: three", u"\u00E1" + std::u16string(134, u'a'), false, 135, 3},
        {"the backtick is in no GSM table", u"`", false, 1, 1},
        {"tab is not GSM", u"a\tb", false, 3, 1},
    };
    for (const Case& c : cases) {
        const auto estimate = dispatch::estimateSms(c.text);
        EXPECT_EQ(estimate.gsm7, c.gsm7) << c.name;
        EXPECT_EQ(estimate.length, c.length) << c.name;
        EXPECT_EQ(estimate.parts, c.parts) << c.name;
    }
}

TEST(SmsParts, KnowsEachTableOfTheDefaultAlphabet) {
    const std::u16string extension = u"^{}\\[~]|\u20AC";
    // The cast makes a failure print the character's code as a number.
    for (char16_t c : extension) EXPECT_EQ(dispatch::gsmSeptets(c), 2) << static_cast<int>(c);
    const std::u16string basicGreek = u"\u0394\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E";
    for (char16_t c : basicGreek) EXPECT_EQ(dispatch::gsmSeptets(c), 1) << static_cast<int>(c);
    const std::u16string outside = u"\u00E1\u00E2\u00EA\u00ED\u00F3\u00F5\u00FA\u00E7`\u00A2";
    // 0 means the character is in neither table, and one such character moves the whole text to
    // UCS-2. The small c with cedilla is outside, though the capital one is in the basic table.
    for (char16_t c : outside) EXPECT_EQ(dispatch::gsmSeptets(c), 0) << static_cast<int>(c);
}

}  // namespace
