// UTF-8 texts as terminals of other character sets show them.
#include "cli/TerminalCharset.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(TerminalCharset, ConvertsWithAQuestionMarkForWhatTheSetLacks) {
    struct Case {
        const char* codeset;
        std::string utf8;
        std::string shown;
    };
    const Case cases[] = {
        {"UTF-8", "N\xC3\xA3o \xE2\x82\xAC", "N\xC3\xA3o \xE2\x82\xAC"},
        {"utf8", "N\xC3\xA3o", "N\xC3\xA3o"},
        {"ANSI_X3.4-1968", "N\xC3\xA3o foi poss\xC3\xADvel", "N?o foi poss?vel"},
        {"ISO-8859-1", "Ol\xC3\xA1 \xE2\x82\xAC", "Ol\xE1 ?"},
        {"ISO-8859-15", "Ol\xC3\xA1 \xE2\x82\xAC", "Ol\xE1 \xA4"},
        // Four-byte characters and malformed bytes are one '?' each.
        {"ISO-8859-1",
         "a\xF0\x9F\x98\x80"
         "b\xFF"
         "c\xC3",
         "a?b?c?"},
        // A set iconv does not know: ASCII stays, the rest is '?'.
        {"NO-SUCH-SET", "a\xC3\xA1", "a?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::TerminalCharset(c.codeset).convert(c.utf8), c.shown) << c.codeset << " " << c.utf8;
    EXPECT_TRUE(cli::TerminalCharset("UTF-8").isUtf8());
    EXPECT_FALSE(cli::TerminalCharset("ISO-8859-1").isUtf8());
}

}  // namespace
