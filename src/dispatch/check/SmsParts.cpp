#include "dispatch/SmsParts.h"

#include <array>

#include "common/CodePage.h"

namespace dispatch {

namespace {

// The basic table's characters outside printable ASCII.
constexpr std::u16string_view kBasicNonAscii =
    u"\n\r\u00A3\u00A5\u00E8\u00E9\u00F9\u00EC\u00F2\u00C7\u00D8\u00F8\u00C5\u00E5"
    u"\u0394\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E\u00C6\u00E6\u00DF"
    u"\u00C9\u00A4\u00A1\u00C4\u00D6\u00D1\u00DC\u00A7\u00BF\u00E4\u00F6\u00F1\u00FC\u00E0";

// Printable ASCII that the basic table lacks, and the euro sign: the extension table.
// The backtick is in neither.
constexpr std::u16string_view kExtension = u"^{}\\[~]|\u20AC";

constexpr bool inBasic(char16_t c) {
    if (c >= 0x20 && c <= 0x7E) return kExtension.find(c) == std::u16string_view::npos && c != u'`';
    return kBasicNonAscii.find(c) != std::u16string_view::npos;
}

// Septets of each ASCII character, looked up once per character of every message.
constexpr std::array<std::int8_t, 128> asciiSeptets() {
    std::array<std::int8_t, 128> septets{};
    for (char16_t c = 0; c < 128; ++c)
        septets[c] = inBasic(c) ? 1 : kExtension.find(c) != std::u16string_view::npos ? 2 : 0;
    return septets;
}

constexpr std::array<std::int8_t, 128> kAsciiSeptets = asciiSeptets();

std::int64_t partsFor(std::int64_t length, std::int64_t single, std::int64_t part) {
    if (length <= single) return 1;
    return (length + part - 1) / part;
}

}  // namespace

int gsmSeptets(char16_t c) {
    if (c < kAsciiSeptets.size()) return kAsciiSeptets[c];
    if (inBasic(c)) return 1;
    if (kExtension.find(c) != std::u16string_view::npos) return 2;
    return 0;
}

namespace {

// One loop for both forms: `septetsOf` gives a character's septets, 0 outside the alphabet.
template <typename Text, typename Septets>
SmsEstimate estimate(Text text, Septets septetsOf) {
    SmsEstimate estimate;
    std::int64_t septets = 0;
    for (const auto c : text) {
        const int n = septetsOf(c);
        if (n == 0) {
            estimate.gsm7 = false;
            break;
        }
        septets += n;
    }
    if (estimate.gsm7) {
        estimate.length = septets;
        estimate.parts = partsFor(septets, kGsmSingle, kGsmPart);
    } else {
        estimate.length = static_cast<std::int64_t>(text.size());
        estimate.parts = partsFor(estimate.length, kUcs2Single, kUcs2Part);
    }
    return estimate;
}

// Septets of every Windows-1252 byte: one load per character of every message checked.
std::array<std::int8_t, 256> cp1252Septets() {
    std::array<std::int8_t, 256> septets{};
    for (int byte = 0; byte < 256; ++byte)
        septets[static_cast<std::size_t>(byte)] =
            static_cast<std::int8_t>(gsmSeptets(codepage::utf16Unit(static_cast<char>(byte))));
    return septets;
}

}  // namespace

SmsEstimate estimateSms(std::u16string_view text) {
    return estimate(text, [](char16_t c) { return c < kAsciiSeptets.size() ? kAsciiSeptets[c] : gsmSeptets(c); });
}

SmsEstimate estimateSmsCp1252(std::string_view text) {
    static const std::array<std::int8_t, 256> table = cp1252Septets();
    return estimate(text, [](char c) { return table[static_cast<unsigned char>(c)]; });
}

}  // namespace dispatch
