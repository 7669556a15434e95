#pragma once

// Kept for hosts; nothing in the module calls it.

#include <cstdint>
#include <type_traits>

namespace Tollerwyn {

/// A bucket below `modulus` for 8-bit or UTF-16 text; 0 for no text.
template <class Char>
constexpr uint32_t hashText(const Char* text, uint32_t modulus)
{
    using Unit = std::conditional_t<sizeof(Char) == 1, int8_t, uint16_t>;
    uint32_t hash = 0;
    for (; text && *text && modulus != 0; ++text)
        hash = ((hash << 6) + static_cast<uint32_t>(static_cast<Unit>(*text))) % modulus;
    return hash;
}

} // namespace Tollerwyn
