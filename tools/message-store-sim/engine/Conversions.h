#pragma once
// Value conversions as SQL Server performs them on the message store's data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Characters in a UTF-8 text: every byte that does not continue a sequence.
std::size_t utf8Characters(std::string_view utf8);

// varchar to int: blanks around, an optional sign, digits; blank text is 0. nullopt when it fails.
std::optional<std::int32_t> textToInt(std::string_view text);

// An integer literal's digits (with sign) as int, when it fits; SQL Server types larger ones numeric.
std::optional<std::int32_t> literalToInt(std::string_view digits);

}  // namespace sim
