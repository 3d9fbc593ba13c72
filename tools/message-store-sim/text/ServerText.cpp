#include "ServerText.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cwctype>
#include <stdexcept>

namespace sim::text {
namespace {

constexpr const char* kCodePage = "WINDOWS-1252";
// The byte order is the machine's own, so that converted bytes can be copied straight into
// char16_t or char32_t. Naming the order also keeps iconv from writing a byte order mark.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr char32_t kReplacement = 0xFFFD;

// The five byte values Windows-1252 leaves unassigned, seen here as the C1 controls of the same
// number.
bool isUndefinedControl(char32_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

bool isAscii(std::string_view s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass
    // as ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <typename Char>
std::string_view bytesOf(std::basic_string_view<Char> s) {
    // A view of the same memory, valid only as long as the text behind s.
    return {reinterpret_cast<const char*>(s.data()), s.size() * sizeof(Char)};
}

template <typename Char>
std::basic_string<Char> unitsOf(const std::string& bytes) {
    // Bytes short of a whole unit at the end are dropped: 7 bytes give one char32_t. Copying
    // avoids reading the byte buffer through a wider type.
    std::basic_string<Char> out(bytes.size() / sizeof(Char), Char{});
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(out.size() * sizeof(Char)),
              reinterpret_cast<char*>(out.data()));
    return out;
}

// One iconv descriptor per thread and direction: a descriptor keeps state, so it is never shared.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
        // Throwing from the constructor means the destructor does not run, so iconv_close is never
        // given the failed descriptor.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { ::iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // `unit` input bytes that cannot be converted are handed to `replace`, which
    // appends what stands for them; the conversion then goes on after them. Each unit
    // gives at most `most` bytes, so that a batch of hundreds of megabytes is not given
    // room for four times itself.
    template <typename Replace>
    std::string convert(std::string_view in, std::size_t unit, std::size_t most, Replace&& replace) {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // A first estimate, not a limit: 10 bytes of UTF-8 bound for UTF-32 get 10 / 1 * 4 + 16 =
        // 56 bytes. Should it fall short, the loop grows it.
        std::string out(in.size() / unit * most + 16, '\0');
        std::size_t used = 0;
        char* inAt = const_cast<char*>(in.data());  // iconv's signature; it does not write there
        std::size_t inLeft = in.size();
        while (inLeft > 0) {
            // Worked out anew each round, because a resize may have moved the buffer.
            char* outAt = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t done = ::iconv(cd_, &inAt, &inLeft, &outAt, &outLeft);
            // iconv keeps what it converted before an error and moves inAt and inLeft along, so
            // the output count must be updated before the result is looked at.
            used = static_cast<std::size_t>(outAt - out.data());
            if (done != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: the input here has no conversion (or is cut short).
            const std::size_t taken = std::min(unit, inLeft);
            std::string stand;
            replace(std::string_view(inAt, taken), stand);
            if (used + stand.size() > out.size()) out.resize((used + stand.size()) * 2);
            std::copy(stand.begin(), stand.end(), out.begin() + static_cast<std::ptrdiff_t>(used));
            used += stand.size();
            inAt += taken;
            inLeft -= taken;
        }
        out.resize(used);
        return out;
    }

private:
    // Owned by this object. It may carry state from an earlier text, which convert clears with its
    // opening null call.
    iconv_t cd_;
};

std::string encodedOne(Converter& fromUtf32, char32_t c) {
    const std::u32string one(1, c);
    // The callback appends nothing, so a code point that cannot be encoded, such as a lone
    // surrogate, gives an empty string.
    return fromUtf32.convert(bytesOf(std::u32string_view(one)), 4, 4, [](std::string_view, std::string&) {});
}

std::string utf8Of(char32_t c) {
    thread_local Converter converter("UTF-8", kUtf32);
    return encodedOne(converter, c);
}

std::string utf16BytesOf(char32_t c) {
    thread_local Converter converter(kUtf16, kUtf32);
    return encodedOne(converter, c);
}

// UTF-8 to code points; a byte that starts no well-formed sequence becomes U+FFFD.
std::u32string codePoints(std::string_view utf8) {
    thread_local Converter converter(kUtf32, "UTF-8");
    return unitsOf<char32_t>(converter.convert(utf8, 1, 4, [](std::string_view, std::string& out) {
        const char32_t replacement = kReplacement;
        out.append(reinterpret_cast<const char*>(&replacement), sizeof replacement);
    }));
}

// Goes by way of code points so that a character outside the code page costs one question mark,
// not one for each of its UTF-8 bytes. Malformed UTF-8 has by then become U+FFFD and ends as a
// question mark too.
std::string toCp1252(std::string_view utf8, bool keepUndefinedControls) {
    thread_local Converter converter(kCodePage, kUtf32);
    const std::u32string points = codePoints(utf8);
    return converter.convert(bytesOf(std::u32string_view(points)), 4, 1, [&](std::string_view bad, std::string& out) {
        char32_t c = 0;
        std::copy(bad.begin(), bad.end(), reinterpret_cast<char*>(&c));
        // With the flag set, U+0081 becomes byte 0x81; without it, a question mark.
        out += keepUndefinedControls && isUndefinedControl(c) ? static_cast<char>(c) : '?';
    });
}

// The code point of every byte of the code page, by iconv's table.
const std::array<char32_t, 256>& codePageTable() {
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            // Byte 0x80 becomes E2 82 AC in UTF-8 and then U+20AC. A byte iconv refuses comes back
            // as the control of the same value, through the callback in cp1252ToUtf8.
            const std::u32string point = codePoints(cp1252ToUtf8(std::string(1, static_cast<char>(b))));
            t[static_cast<std::size_t>(b)] = point.size() == 1 ? point[0] : kReplacement;
        }
        return t;
    }();
    return table;
}

bool inCodePage(char32_t c) {
    const auto& table = codePageTable();
    return std::find(table.begin(), table.end(), c) != table.end();
}

// One locale kept for the life of the process, so that case mapping does not depend on the locale
// the process runs under.
locale_t unicodeLocale() {
    static const locale_t unicode = [] {
        const locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr)) throw std::runtime_error("the C.UTF-8 locale is missing");
        return l;
    }();
    return unicode;
}

char32_t folded(char32_t c) {
    if (!inCodePage(c)) return c;
    const auto upper = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), unicodeLocale()));
    // Folds only within the code page: é becomes É, but µ keeps its value because its capital,
    // U+039C, lies outside. Characters outside the page match only themselves.
    return inCodePage(upper) ? upper : c;
}

}  // namespace

// Meant to run before sessions do: a missing conversion or locale then throws here, not in the
// middle of a session's work.
void prepare() {
    // Never closed: while one descriptor of each pair is open, the C library keeps the
    // conversion loaded, and a session opening its own later reads no file.
    static const Converter held[] = {{kCodePage, kUtf32}, {"UTF-8", kCodePage}, {kUtf32, "UTF-8"},
                                     {kUtf16, "UTF-8"},   {"UTF-8", kUtf16},    {"UTF-8", kUtf32},
                                     {kUtf16, kUtf32},    {"UTF-8", "UTF-16LE"}};
    (void)held;
    (void)codePageTable();
    (void)unicodeLocale();
}

std::string cp1252ToUtf8(std::string_view cp1252) {
    // ASCII bytes are the same in both encodings, so the common case skips iconv.
    if (isAscii(cp1252)) return std::string(cp1252);
    thread_local Converter converter("UTF-8", kCodePage);
    return converter.convert(cp1252, 1, 3, [](std::string_view bad, std::string& out) {
        // The unsigned cast keeps byte 0x81 at U+0081; a negative char would widen to a huge code
        // point.
        out += utf8Of(static_cast<unsigned char>(bad[0]));  // the C1 control of the same value
    });
}

std::string utf8ToVarchar(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return toCp1252(utf8, false);
}

// Gives the text as it reads after a trip through the code page: €日 comes back as €?. Unlike
// utf8ToVarchar, it keeps the five undefined controls.
std::string throughCodePage(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return cp1252ToUtf8(toCp1252(utf8, true));
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    thread_local Converter converter(kUtf16, "UTF-8");
    // Two bytes per input byte is enough: ASCII doubles, and a four-byte sequence becomes a
    // four-byte surrogate pair.
    return unitsOf<char16_t>(
        converter.convert(utf8, 1, 2, [](std::string_view, std::string& out) { out += utf16BytesOf(kReplacement); }));
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    thread_local Converter converter("UTF-8", kUtf16);
    // One unit gives at most three bytes, and a surrogate pair gives four for its two units. A
    // lone surrogate becomes U+FFFD.
    return converter.convert(bytesOf(utf16), 2, 3,
                             [](std::string_view, std::string& out) { out += utf8Of(kReplacement); });
}

// A long text goes a slice at a time, each ending between two characters, counted first and
// then written, so the UTF-8 gets just its own size and never room for half as much again.
std::string utf16leToUtf8(std::string_view utf16le) {
    thread_local Converter converter("UTF-8", "UTF-16LE");
    const auto convert = [](std::string_view slice) {
        return converter.convert(slice, 2, 3, [](std::string_view, std::string& out) { out += utf8Of(kReplacement); });
    };
    const std::string_view in = utf16le.substr(0, utf16le.size() & ~std::size_t{1});
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    if (in.size() <= kSlice) return convert(in);
    const auto slices = [&](auto&& each) {
        for (std::size_t at = 0; at < in.size();) {
            std::size_t end = std::min(in.size(), at + kSlice);
            const auto lastUnit = static_cast<unsigned>(static_cast<unsigned char>(in[end - 2])) |
                                  static_cast<unsigned>(static_cast<unsigned char>(in[end - 1])) << 8;
            if (end < in.size() && lastUnit >= 0xD800 && lastUnit <= 0xDBFF) end += 2;  // a pair stays whole
            each(convert(in.substr(at, end - at)));
            at = end;
        }
    };
    std::size_t length = 0;
    slices([&](const std::string& part) { length += part.size(); });
    std::string out;
    out.reserve(length);
    slices([&](const std::string& part) { out += part; });
    return out;
}

bool sameIgnoringCase(std::string_view utf8a, std::string_view utf8b) {
    const std::u32string a = codePoints(utf8a), b = codePoints(utf8b);
    // Compares code point by code point, and texts of different length are unequal. Malformed
    // bytes all become U+FFFD, so two different broken texts can compare equal. Testing x == y
    // first spares equal characters the table searches.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char32_t x, char32_t y) { return x == y || folded(x) == folded(y); });
}

}  // namespace sim::text
