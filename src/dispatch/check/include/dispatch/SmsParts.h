#pragma once
// How many SMS parts a message is likely to take: an estimate, since the
// message store, not this tool, decides the encoding it sends with.
#include <cstdint>
#include <string_view>

namespace dispatch {

struct SmsEstimate {
    bool gsm7 = true;         // every character is in the GSM 7-bit alphabet
    std::int64_t length = 0;  // characters; septets for GSM 7-bit (extension characters take two)
    std::int64_t parts = 0;
};

// Single message 160 septets, parts of 153; otherwise UCS-2: 70, parts of 67.
inline constexpr std::int64_t kGsmSingle = 160, kGsmPart = 153, kUcs2Single = 70, kUcs2Part = 67;

// Septets a character takes in the GSM 7-bit default alphabet: 1 for the basic
// table, 2 for the extension table (escape + code), 0 when it is in neither.
int gsmSeptets(char16_t c);

// The text as UTF-16; an empty message still goes out as one part.
SmsEstimate estimateSms(std::u16string_view text);
// The same for a text in Windows-1252, read byte by byte with no UTF-16 copy.
SmsEstimate estimateSmsCp1252(std::string_view text);

}  // namespace dispatch
