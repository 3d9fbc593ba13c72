/*
 * Checks that convertLine gives back a line's bytes untouched or converted exactly, and refuses
 * the line when neither is possible.
 */
#include "dispatch/TextEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using dispatch::TextConversion;

TEST(TextEncoding, ConvertsALineOnlyWhenAskedAndOnlyExactly) {
    struct Case {
        const char* name;
        std::string text;
        int number;
        TextConversion conversion;
        // nullopt refuses the whole line; no substitute character is put in, so the " ok" after
        // the check mark is not returned either.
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
    for (const Case& c : cases) EXPECT_EQ(dispatch::convertLine(c.text, c.number, c.conversion), c.expected) << c.name;
}

}  // namespace
