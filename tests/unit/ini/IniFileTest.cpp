/*
 * Checks reading and writing of INI text held in memory by IniFile. Table-driven tests parse a
 * text and look up one entry, or write one entry and compare the whole resulting text, so an
 * unwanted change anywhere in it fails. A further test feeds written text to a new IniFile, which
 * ties the two sides together: what the writer adds around a value must be exactly what the reader
 * removes.
 */
#include "state/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

using app::IniFile;
using Text = std::optional<std::string>;

// An expected std::nullopt means that the entry is not found, while "" means that it is there
// without a value. The two must stay apart, so that a caller can use a default only for a missing
// entry.
TEST(IniFile, ReadsByTheProfileRules) {
    struct Case {
        const char* name;
        std::string text;
        const char* section;
        const char* key;
        Text expected;
    };
    // Blanks are trimmed before quotes are removed, so blanks inside the quotes survive. Just one
    // matching pair goes: ""a"" gives "a" with its inner quotes. A lone quote is no pair and
    // stays. A suffix such as (1920x1080) is part of the key's name, so NormPos never picks up the
    // suffixed entry.
    const Case cases[] = {
        {"names without regard to case", "[TForm1]\r\nLogin=abc\r\n", "tform1", "LOGIN", "abc"},
        {"accented names without regard to case", "[S]\n\xE7\xE3o=1\n", "s", "\xC7\xC3O", "1"},
        {"blanks around '=' trimmed", "[S]\n  k  =  v w  \n", "S", "k", "v w"},
        {"tabs trimmed", "[S]\n\tk\t=\tv\t\n", "S", "k", "v"},
        {"blanks inside the brackets", "[ TForm1 ]\nk=1\n", "TForm1", "k", "1"},
        {"empty value is present", "[S]\nk=\n", "S", "k", ""},
        {"only the first '=' splits", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"double quotes removed", "[S]\nk=\"a b\"\n", "S", "k", "a b"},
        {"single quotes removed", "[S]\nk='a'\n", "S", "k", "a"},
        {"only one pair removed", "[S]\nk=\"\"a\"\"\n", "S", "k", "\"a\""},
        {"blanks inside quotes kept", "[S]\nk=\" a \"\n", "S", "k", " a "},
        {"unmatched quotes kept", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
        {"a lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"a pair of quotes is empty", "[S]\nk=''\n", "S", "k", ""},
        {"suffixed key", "[TForm1]\nNormPos(1920x1080)=1,2,3,4\nNormPos=5,6,7,8\n", "TForm1", "normpos(1920X1080)",
         "1,2,3,4"},
        {"plain key next to a suffixed one", "[TForm1]\nNormPos(1920x1080)=1,2,3,4\nNormPos=5,6,7,8\n", "TForm1",
         "NormPos", "5,6,7,8"},
        {"a longer key is another key", "[S]\nNormPosX=1\n", "S", "NormPos", std::nullopt},
        {"missing key", "[S]\nk=1\n", "S", "x", std::nullopt},
        {"missing section", "[S]\nk=1\n", "T", "k", std::nullopt},
        {"key of another section", "[A]\nk=1\n[B]\nx=2\n", "B", "k", std::nullopt},
        {"entry before any section", "k=1\n[S]\n", "S", "k", std::nullopt},
        {"comment is no entry", "[S]\n;k=1\n", "S", "k", std::nullopt},
        {"line without '=' is no entry", "[S]\nk\n", "S", "k", std::nullopt},
        {"first of two entries", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"first of two sections", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
        {"CR line breaks", "[S]\rk=1\rj=2", "S", "j", "2"},
        {"no final line break", "[S]\r\nk=1", "S", "k", "1"},
        {"empty file", "", "S", "k", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniFile(c.text).readString(c.section, c.key), c.expected) << c.name;
    }
}

TEST(IniFile, NumbersThatDoNotParseAreMissing) {
    struct Case {
        const char* value;
        std::optional<int> expected;
    };
    // The whole value must be one decimal int with at most one sign; 2147483647 fits and
    // 2147483648 counts as missing. Quotes are removed first, so "5" reads as 5, but the blank in
    // " 5" was protected by them and makes the number unreadable.
    const Case cases[] = {
        {"0", 0},
        {"-1", -1},
        {"+7", 7},
        {"  42  ", 42},
        {"\"5\"", 5},
        {"96", 96},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"12a", std::nullopt},
        {"a", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {"1,2", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"\" 5\"", std::nullopt},
    };
    for (const Case& c : cases) {
        const IniFile ini(std::string("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(ini.readInteger("S", "k"), c.expected) << '"' << c.value << '"';
    }
    EXPECT_EQ(IniFile("[S]\n").readInteger("S", "k"), std::nullopt);
}

// An existing entry is replaced as a whole line: "  Login = old" becomes "Login=new", which keeps
// the file's spelling of the key but drops the indentation and the blanks around '='.
TEST(IniFile, WritesInPlaceAndLeavesEverythingElseAsItWas) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A new entry goes after the last line of its section that is not blank, comments included.
    // Added lines use the line break found in the text, or CRLF if there is none. A value that
    // starts and ends with the same quote, or is a lone quote, gets an extra pair of double
    // quotes, because the reader would strip its own. The CR and the LF in a value each become a
    // blank, so a\r\n[X] is stored as a  [X] and cannot open a section.
    const Case cases[] = {
        {"updated in place, the file's spelling of the key kept",
         "; top\r\n[A]\r\nx = 1\r\n\r\n[TForm1]\r\n; note\r\n  Login = old\r\nOther=2\r\n", "tform1", "login", "new",
         "; top\r\n[A]\r\nx = 1\r\n\r\n[TForm1]\r\n; note\r\nLogin=new\r\nOther=2\r\n"},
        {"added at the end of its section, before the blank line", "[TForm1]\r\nA=1\r\n\r\n[B]\r\nC=2\r\n", "TForm1",
         "D", "3", "[TForm1]\r\nA=1\r\nD=3\r\n\r\n[B]\r\nC=2\r\n"},
        {"added after a trailing comment of its section", "[S]\nA=1\n; end of S\n[T]\n", "S", "B", "2",
         "[S]\nA=1\n; end of S\nB=2\n[T]\n"},
        {"added to a bare header without a line break", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"new section at the end, the file's line breaks kept", "[A]\nx=1\n", "TForm1", "k", "v",
         "[A]\nx=1\n\n[TForm1]\nk=v\n"},
        {"new section after a last line without a break", "[A]\r\nx=1", "TForm1", "k", "v",
         "[A]\r\nx=1\r\n\r\n[TForm1]\r\nk=v\r\n"},
        {"new file", "", "TForm1", "FormVersion", "0", "[TForm1]\r\nFormVersion=0\r\n"},
        {"the same key in another section untouched", "[A]\nk=1\n[S]\n", "S", "k", "2", "[A]\nk=1\n[S]\nk=2\n"},
        {"a commented-out entry untouched", "[S]\n;k=1\n", "S", "k", "2", "[S]\n;k=1\nk=2\n"},
        {"a suffixed key is not the plain one", "[TForm1]\nNormPos(800x600)=1,2,3,4\nNormPos=1,2,3,4\n", "TForm1",
         "NormPos", "5,6,7,8", "[TForm1]\nNormPos(800x600)=1,2,3,4\nNormPos=5,6,7,8\n"},
        {"double-quoted value wrapped once more", "[S]\n", "S", "k", "\"abc\"", "[S]\nk=\"\"abc\"\"\n"},
        {"single-quoted value wrapped in double quotes", "[S]\n", "S", "k", "'abc'", "[S]\nk=\"'abc'\"\n"},
        {"a lone quote wrapped", "[S]\n", "S", "k", "\"", "[S]\nk=\"\"\"\n"},
        {"unmatched quotes as they are", "[S]\n", "S", "k", "\"abc'", "[S]\nk=\"abc'\n"},
        {"inner quotes as they are", "[S]\n", "S", "k", "a\"b\"", "[S]\nk=a\"b\"\n"},
        {"a line break cannot split the entry", "[S]\n", "S", "k", "a\r\n[X]", "[S]\nk=a  [X]\n"},
    };
    for (const Case& c : cases) {
        IniFile ini(c.before);
        ini.writeString(c.section, c.key, c.value);
        EXPECT_EQ(ini.text(), c.after) << c.name;
    }
}

TEST(IniFile, WrittenTextsComeBackAsTheyWere) {
    // Values with line breaks are left out, as they are stored with blanks instead and do not come
    // back unchanged.
    const char* values[] = {
        "plain",        "",    "\"abc\"",         "'abc'",           "\"",       "'", "\"\"", "''", "\"a'", "x \"y\"",
        "\" padded \"", "a=b", "; not a comment", "[not a section]", "\xE7\xE3o"};
    // The three starting texts cover an empty file, an entry to replace, and a section to add when
    // another one already holds the same key.
    for (const char* before : {"", "[S]\r\nk=old\r\n", "[A]\nk=1\n"}) {
        for (const char* value : values) {
            IniFile ini(before);
            ini.writeString("S", "k", value);
            // Reads through a new object, so the value must have survived in the text and not just
            // in the writer's memory.
            EXPECT_EQ(IniFile(ini.text()).readString("S", "k"), value) << '[' << before << "] " << value;
        }
    }
    // The first write creates the section and the second joins it, without a second header or a
    // blank line between them.
    IniFile ini;
    ini.writeInteger("TForm1", "FormVersion", -1);
    ini.writeInteger("TForm1", "PixelsPerInch", 96);
    EXPECT_EQ(ini.text(), "[TForm1]\r\nFormVersion=-1\r\nPixelsPerInch=96\r\n");
    EXPECT_EQ(IniFile(ini.text()).readInteger("tform1", "formversion"), -1);
}

}  // namespace
