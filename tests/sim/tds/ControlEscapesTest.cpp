// What the log and --dump write for text that comes from clients.
#include <gtest/gtest.h>

#include "ControlEscapes.h"

namespace {

using sim::tds::escapeControls;

// Each case gives the input with its two renderings, one for the log and one for the dump. They
// differ only for tab, CR and LF: \x09 in the log, \t in the dump.
TEST(ControlEscapes, NothingThatMovesATerminalOrSplitsALineGetsThrough) {
    struct Case {
        std::string in, log, dump;
    };
    // The string with a NUL needs its length, 11, or it would stop at the NUL. Literals are split
    // after \x07 because the following "de" would be read as more hex digits. \xc2\x9f is the last
    // C1 control and \xc2\xa0 just past it stays; sequences cut short pass unchanged.
    const Case cases[] = {
        {"plain \xc3\xa7\xe2\x82\xac", "plain \xc3\xa7\xe2\x82\xac", "plain \xc3\xa7\xe2\x82\xac"},
        {"a\tb\rc\nd", "a\\x09b\\x0dc\\x0ad", "a\\tb\\rc\\nd"},
        {"back\\slash", "back\\\\slash", "back\\\\slash"},
        {std::string("nul\0esc\x1b[2J", 11), "nul\\x00esc\\x1b[2J", "nul\\x00esc\\x1b[2J"},
        {"bel\x07"
         "del\x7f",
         "bel\\x07del\\x7f", "bel\\x07del\\x7f"},
        {"nel\xc2\x85"
         "csi\xc2\x9b"
         "2J",
         "nel\\u0085csi\\u009b2J", "nel\\u0085csi\\u009b2J"},
        {"c1 ends \xc2\x80 \xc2\x9f, not \xc2\xa0", "c1 ends \\u0080 \\u009f, not \xc2\xa0",
         "c1 ends \\u0080 \\u009f, not \xc2\xa0"},
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029", "ls\\u2028ps\\u2029"},
        {"dash \xe2\x80\x94 stays", "dash \xe2\x80\x94 stays", "dash \xe2\x80\x94 stays"},
        {"cut \xc2", "cut \xc2", "cut \xc2"},
        {"cut \xe2\x80", "cut \xe2\x80", "cut \xe2\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeControls(c.in, false), c.log) << c.in;
        EXPECT_EQ(escapeControls(c.in, true), c.dump) << c.in;
    }
}

}  // namespace
