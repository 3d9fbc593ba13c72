#pragma once
// Clearing memory that held a password before it is given back, so the text
// does not linger in freed heap memory.
#include <cstddef>
#include <optional>
#include <string>

namespace common {

// Zeroes the bytes in a way the compiler may not leave out.
void wipeBytes(void* bytes, std::size_t size) noexcept;

// Any contiguous container of characters: the bytes are zeroed, then it is emptied.
template <typename Text>
void wipeSecret(Text& text) noexcept {
    if (!text.empty()) wipeBytes(text.data(), text.size() * sizeof(text[0]));
    text.clear();
}

// The variable's value (UTF-8), then cleared from the process's environment block and
// removed, so no child and no later read sees it; nothing when it is not set.
std::optional<std::string> takeSecretVariable(const char* name);

}  // namespace common
