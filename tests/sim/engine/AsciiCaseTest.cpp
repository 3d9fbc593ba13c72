#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsciiCase.h"

namespace {

struct Case {
    std::string a, b;
    bool equal;
};

// Only ASCII letters fold; every other byte, UTF-8 ones included, must match exactly.
TEST(AsciiCase, EqualNoCaseFoldsOnlyAsciiLetters) {
    const std::vector<Case> cases = {
        {"@P1", "@p1", true},
        {"@Nome_Campo", "@NOME_CAMPO", true},
        {"", "", true},
        {"@a", "@ab", false},
        {"@ab", "@a", false},
        {"@a", "@b", false},
        {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are not letters
        {"@", "`", false},
        {"\xC3\xA9", "\xC3\x89", false},  // é and É
        {"@a\xC3\xA9", "@A\xC3\xA9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sim::asciiEqualNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(sim::asciiEqualNoCase(c.a, c.b), sim::asciiUpper(c.a) == sim::asciiUpper(c.b)) << c.a;
    }
}

}  // namespace
