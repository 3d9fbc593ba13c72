/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and folds case directly on Windows-1252
 * bytes. Conversions decode the input one character at a time and append it in the target
 * encoding. The lenient ones replace what they cannot read or represent, while the exact one and
 * the validity check refuse it. Both kinds share the same strict UTF-8 decoder, so they agree on
 * what is malformed. No function keeps state between calls.
 */
#include "common/CodePage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace codepage {
namespace {

using detail::kHighControls;

char16_t byteToUnit(unsigned char b) {
    return utf16Unit(static_cast<char>(b));
}

// Outside 0x80 to 0x9F a byte equals its code point, so only that range needs the table. The
// position found there gives the byte: a match at index 5 returns 0x85.
std::optional<char> exactByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// U+FFFD from a malformed sequence has no byte here either, so bad input and unsupported
// characters both end as '?'.
char unitToByte(char32_t cp) {
    return exactByte(cp).value_or('?');
}

// Decodes one UTF-8 sequence at s[i]; advances i; nullopt when malformed
// (overlong forms, surrogates and code points past U+10FFFF included).
std::optional<char32_t> decodeUtf8Exact(std::string_view s, std::size_t& i) {
    // The lead byte is consumed before any check. The callers' loops have no increment of their
    // own and rely on this to get past malformed input.
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the number of continuation bytes, and the mask keeps its
    // payload. A stray continuation byte (0x80 to 0xBF) or 0xF8 and above matches no pattern and
    // is malformed.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else return std::nullopt;
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it starts the next sequence: C3 41 gives one
        // malformed sequence and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC, the
        // euro sign.
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Indexed by the number of continuation bytes, this is the smallest code point that needs that
    // length. C0 80 decodes to 0, below 0x80, and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return cp;
}

// As above, with U+FFFD for a malformed sequence.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    return decodeUtf8Exact(s, i).value_or(0xFFFD);
}

// Does not check its input: callers must pass a valid code point, with surrogates already
// replaced. U+00E9 takes the two-byte branch and becomes C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The offset leaves 20 bits, split ten and ten between the two surrogates: U+1F600 becomes
        // 0xF600, then D83D DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Walks UTF-16 code points; an unpaired surrogate yields U+FFFD.
template <typename F>
void forEachCodePoint(std::u16string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // The bounds test must come before the look at the next unit, since a high surrogate may
        // be the last one in the text.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        f(cp);
    }
}

}  // namespace

std::u16string toUtf16(std::string_view cp1252) {
    std::u16string out;
    out.reserve(cp1252.size());
    for (char c : cp1252) out += byteToUnit(static_cast<unsigned char>(c));
    return out;
}

// A surrogate pair is one code point and so yields one '?', which can make the result shorter than
// the input.
std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    forEachCodePoint(utf16, [&](char32_t cp) { out += unitToByte(cp); });
    return out;
}

// The input size is enough to reserve, as each step consumes at least one byte and appends exactly
// one.
common::Cp1252Text fromUtf8(common::Utf8View text) {
    const std::string_view utf8 = text.bytes();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) out += unitToByte(decodeUtf8(utf8, i));
    return common::Cp1252Text(std::move(out));
}

// The reservation is only a lower bound: ASCII keeps its size, but other characters take two or
// three bytes.
common::Utf8Text toUtf8(common::Cp1252View text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text.bytes()) appendUtf8(out, byteToUnit(static_cast<unsigned char>(c)));
    return common::Utf8Text(std::move(out));
}

std::u16string utf8ToUtf16(common::Utf8View text) {
    const std::string_view utf8 = text.bytes();
    std::u16string out;
    out.reserve(utf8.size());
    // A four-byte sequence becomes two units and shorter ones a single unit, so the result never
    // has more units than the input has bytes.
    for (std::size_t i = 0; i < utf8.size();) appendUtf16(out, decodeUtf8(utf8, i));
    return out;
}

common::Utf8Text utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    forEachCodePoint(utf16, [&](char32_t cp) { appendUtf8(out, cp); });
    return common::Utf8Text(std::move(out));
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!decodeUtf8Exact(text, i)) return false;
    return true;
}

// All or nothing: the first malformed sequence or character without a byte discards the whole
// result, where fromUtf8 would put '?'. Empty input gives an empty text, not nullopt.
std::optional<common::Cp1252Text> utf8ToCp1252Exact(common::Utf8View text) {
    const std::string_view utf8 = text.bytes();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = decodeUtf8Exact(utf8, i);
        if (!cp) return std::nullopt;
        const auto byte = exactByte(*cp);
        if (!byte) return std::nullopt;
        out += *byte;
    }
    return common::Cp1252Text(std::move(out));
}

// Works on the byte alone, whatever the process locale. Accented letters sit 0x20 above their
// capitals, as in ASCII (0xE9 becomes 0xC9); the switch holds the pairs that break that distance.
char toUpper(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
    switch (b) {
        case 0x9A: return static_cast<char>(0x8A);  // s caron
        case 0x9C: return static_cast<char>(0x8C);  // oe
        case 0x9E: return static_cast<char>(0x8E);  // z caron
        case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
        default: break;
    }
    // a grave .. thorn, except the division sign; sharp s (0xDF) stays.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
    return c;
}

std::string toUpper(std::string_view cp1252) {
    std::string out(cp1252);
    for (char& c : out) c = toUpper(c);
    return out;
}

// Differing sizes can be refused at once because folding maps one byte to one byte. Accents still
// count: 0xE9 matches 0xC9 but not 'E'.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toUpper(a[i]) != toUpper(b[i])) return false;
    return true;
}

}  // namespace codepage
