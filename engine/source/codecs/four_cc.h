#pragma once

#include <cstdint>

namespace Tollerwyn::Video {

/// A four-character code as MP4 and QuickTime store it: the first character in the highest byte.
constexpr uint32_t fourCc(const char (&text)[5])
{
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = code << 8 | static_cast<uint8_t>(text[i]);
    return code;
}

} // namespace Tollerwyn::Video
