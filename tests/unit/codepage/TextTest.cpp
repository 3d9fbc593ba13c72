// Texts typed by encoding: what must not compile is asked of the compiler here,
// what must hold at run time is checked below.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/CodePage.h"
#include "common/ErrorText.h"
#include "common/PathText.h"
#include "common/Text.h"

namespace {

using common::Cp1252Text;
using common::Cp1252View;
using common::Utf8Text;
using common::Utf8View;

template <typename A, typename B>
concept Joinable = requires(A a, B b) {
    a + b;
};

template <typename To, typename From>
concept Assignable = requires(To& to, From from) {
    to = from;
};

// A text of one encoding never passes for the other, nor does a string of unknown bytes.
static_assert(!std::is_convertible_v<Utf8Text, Cp1252View>);
static_assert(!std::is_convertible_v<Cp1252Text, Utf8View>);
static_assert(!std::is_constructible_v<Cp1252Text, Utf8Text>);
static_assert(!std::is_constructible_v<Cp1252View, Utf8View>);
static_assert(!std::is_convertible_v<std::string, Cp1252View>);
static_assert(!std::is_convertible_v<std::string, Cp1252Text>);
static_assert(!std::is_convertible_v<std::string_view, Utf8View>);
static_assert(!std::is_convertible_v<Cp1252Text, std::string>);
static_assert(!std::is_convertible_v<Utf8Text, std::string_view>);
static_assert(!Assignable<Cp1252Text, Utf8Text>);
static_assert(!Assignable<std::string, Utf8Text>);

// Joining: with its own kind and with a literal of the source, never with the other kind.
static_assert(Joinable<Cp1252Text, Cp1252Text>);
static_assert(Joinable<Cp1252Text, Cp1252View>);
static_assert(Joinable<Cp1252Text, const char (&)[4]>);
static_assert(Joinable<const char (&)[4], Cp1252Text>);
static_assert(!Joinable<Cp1252Text, Utf8Text>);
static_assert(!Joinable<Utf8Text, Cp1252View>);
static_assert(!Joinable<Cp1252Text, std::string>);
static_assert(!Joinable<std::string, Utf8Text>);

// A path and a system error's reason are UTF-8: a log line (Windows-1252) takes them only converted.
static_assert(std::is_same_v<decltype(common::pathText(std::filesystem::path())), Utf8Text>);
static_assert(std::is_same_v<decltype(common::errorText(0)), Utf8Text>);
static_assert(!Joinable<Cp1252Text, decltype(common::pathText(std::filesystem::path()))>);
static_assert(!std::is_invocable_v<decltype(&codepage::fromUtf8), Cp1252Text>);
static_assert(!std::is_invocable_v<decltype(&codepage::toUtf8), Utf8Text>);
static_assert(!std::is_invocable_v<decltype(&codepage::fromUtf8), std::string>);
static_assert(std::is_same_v<std::invoke_result_t<decltype(&codepage::fromUtf8), Utf8Text>, Cp1252Text>);
static_assert(std::is_same_v<std::invoke_result_t<decltype(&codepage::toUtf8), Cp1252Text>, Utf8Text>);

// Nothing added to what a string or a view costs.
static_assert(sizeof(Cp1252Text) == sizeof(std::string));
static_assert(sizeof(Cp1252View) == sizeof(std::string_view));
static_assert(std::is_trivially_copyable_v<Cp1252View>);
static_assert(std::is_nothrow_move_constructible_v<Cp1252Text>);
static_assert(std::is_nothrow_constructible_v<Cp1252Text, std::string&&>);

TEST(Text, JoinsWithItsOwnKindAndLiterals) {
    const Cp1252Text path("C:\\Remessas\\jo\xE3o.txt");
    const Cp1252View reason("Permiss\xE3o negada");
    struct Case {
        const char* name;
        Cp1252Text joined;
        std::string bytes;
    };
    const Case cases[] = {
        {"literal first", "Abrindo arquivo : " + path, "Abrindo arquivo : C:\\Remessas\\jo\xE3o.txt"},
        {"literal last", path + " (x)", "C:\\Remessas\\jo\xE3o.txt (x)"},
        {"view between", "[" + path + " " + reason + "]", "[C:\\Remessas\\jo\xE3o.txt Permiss\xE3o negada]"},
        {"view first", reason + path, "Permiss\xE3o negadaC:\\Remessas\\jo\xE3o.txt"},
        {"empty", Cp1252Text() + "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.joined.bytes(), c.bytes) << c.name;
}

TEST(Text, BytesMoveOutWithoutACopy) {
    std::string long_(1000, 'x');
    long_.reserve(1100);
    const char* const storage = long_.data();
    Cp1252Text text(std::move(long_));
    EXPECT_EQ(text.bytes().data(), storage);
    text += "!";
    Cp1252Text joined = std::move(text) + " e mais";
    const std::string out = std::move(joined).bytes();
    EXPECT_EQ(out.size(), 1000u + 1 + 7);
    EXPECT_EQ(out.data(), storage) << "the joins appended to the first text's own bytes";
}

TEST(Text, ConvertsAtTheEdgeOnly) {
    // "ação €" in each encoding.
    const Utf8Text utf8("a\xC3\xA7\xC3\xA3o \xE2\x82\xAC");
    const Cp1252Text cp1252("a\xE7\xE3o \x80");
    EXPECT_EQ(codepage::fromUtf8(utf8), cp1252);
    EXPECT_EQ(codepage::toUtf8(cp1252), utf8);
    EXPECT_EQ(codepage::utf8ToCp1252Exact(utf8), cp1252);
    EXPECT_EQ(codepage::utf16ToUtf8(codepage::utf8ToUtf16(utf8)), utf8);
    // The same bytes read as the other encoding are another text.
    EXPECT_NE(codepage::toUtf8(Cp1252View(utf8.bytes())), utf8);
}

TEST(Text, PathsRoundTripAsUtf8) {
    const Utf8Text name("relat\xC3\xB3rio-jo\xC3\xA3o.csv");
    const std::filesystem::path path = common::pathFromText(name);
    EXPECT_EQ(common::pathText(path), name);
    EXPECT_EQ(codepage::fromUtf8(common::pathText(path)).bytes(), "relat\xF3rio-jo\xE3o.csv");
}

}  // namespace
