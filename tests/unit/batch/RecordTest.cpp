/*
 * Runs a table of recipient lines through SplitRecipientLine and compares the whole Record each
 * time, so a value that lands in the wrong field fails as surely as a lost one.
 */
#include "batch/Record.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* line;
    batch::Record expected;
};

TEST(SplitRecipientLine, CutsTheLineIntoSixFields) {
    // Spaces and tabs go from the two ends of the line but stay next to a semicolon: "  123 ; Ana
    // ;  " gives "123 " and " Ana ". Quotes do not protect a semicolon, the byte A0 is not
    // trimmed, and fields after the sixth are dropped.
    const Case cases[] = {
        {"123", {"123", "", "", "", "", ""}},
        {"123;", {"123", "", "", "", "", ""}},
        {"  123 ; Ana ;  ", {"123 ", " Ana ", "", "", "", ""}},
        {"\t123;Ana\t\r", {"123", "Ana", "", "", "", ""}},
        {"1;a;b;c;d;e", {"1", "a", "b", "c", "d", "e"}},
        {"1;a;b;c;d;e;", {"1", "a", "b", "c", "d", "e"}},
        {"1;a;b;c;d;e;f", {"1", "a", "b", "c", "d", "e"}},
        {"1;a;b;c;d;e;f;g", {"1", "a", "b", "c", "d", "e"}},
        {";", {"", "", "", "", "", ""}},
        {"", {"", "", "", "", "", ""}},
        {";;;;;;;;;", {"", "", "", "", "", ""}},
        {";Ana", {"", "Ana", "", "", "", ""}},
        {"1;;3;;5", {"1", "", "3", "", "5", ""}},
        {"1;O'Neil;\"x;y\"", {"1", "O'Neil", "\"x", "y\"", "", ""}},
        {"\xE9;\xE7\xE3o;\xA0", {"\xE9", "\xE7\xE3o", "\xA0", "", "", ""}},
        {"55 11 9999-0000;Jos\xE9", {"55 11 9999-0000", "Jos\xE9", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        const batch::Record got = batch::SplitRecipientLine(c.line);
        EXPECT_EQ(got, c.expected) << "line \"" << c.line << "\" gave [" << got.telefone << "|" << got.par1 << "|"
                                   << got.par2 << "|" << got.par3 << "|" << got.par4 << "|" << got.par5 << "]";
    }
}

}  // namespace
