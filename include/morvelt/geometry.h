#pragma once

#include <cstdint>

namespace Tollerwyn::Video {

/// A size in pixels.
struct Size {
    int32_t width = 0;
    int32_t height = 0;

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    friend constexpr bool operator==(const Size&, const Size&) = default;
};
static_assert(sizeof(Size) == 8);

/// A rectangle of pixels, by its top left corner and its size.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    static constexpr Rect of(Size size) { return {0, 0, size.width, size.height}; }

    constexpr Size size() const { return {width, height}; }
    constexpr bool isEmpty() const { return size().isEmpty(); }
    /// Whether it is not empty and lies within a picture of that size. Safe for values from a file.
    constexpr bool isInside(Size picture) const
    {
        return !isEmpty() && x >= 0 && y >= 0 && int64_t{x} + width <= picture.width &&
               int64_t{y} + height <= picture.height;
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};
static_assert(sizeof(Rect) == 16);

} // namespace Tollerwyn::Video
