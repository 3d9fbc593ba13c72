#pragma once
// Clearing memory that held a password before it is given back, so the text
// does not linger in freed heap memory.
#include <string.h>

#include <string>

namespace common {

// Any contiguous container of characters: the bytes are zeroed, then it is emptied.
template <typename Text>
void wipeSecret(Text& text) noexcept {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size() * sizeof(text[0]));
    text.clear();
}

}  // namespace common
