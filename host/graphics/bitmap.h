#pragma once

#include "morvelt/host_graphics.h"

#include <vector>

namespace Tollerwyn::Host {

using namespace Video;

/// A picture in memory, in rows without padding. Its bytes are those of PixelRow::Bgra.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(Size size) : size_(size), pixels_(static_cast<size_t>(size.width) * size.height) {}

    Size size() const { return size_; }
    uint32_t rowBytes() const { return size_.width * sizeof(Argb); }
    Argb* row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * size_.width; }
    const Argb* row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * size_.width; }
    Argb at(int32_t x, int32_t y) const { return row(y)[x]; }

private:
    Size size_;
    std::vector<Argb> pixels_;
};

inline constexpr Argb kOpaqueBlack = 0xFF000000;

constexpr int alphaOf(Argb colour)
{
    return static_cast<int>(colour >> 24);
}

constexpr int redOf(Argb colour)
{
    return static_cast<int>(colour >> 16 & 0xFF);
}

constexpr int greenOf(Argb colour)
{
    return static_cast<int>(colour >> 8 & 0xFF);
}

constexpr int blueOf(Argb colour)
{
    return static_cast<int>(colour & 0xFF);
}

constexpr Argb opaque(int red, int green, int blue)
{
    return kOpaqueBlack | red << 16 | green << 8 | blue;
}

/// `above`, with its own alpha left aside, laid over an opaque pixel. `alpha` runs from 0 to 255.
constexpr Argb blend(Argb below, Argb above, int alpha)
{
    const auto mix = [alpha](int from, int to) { return (from * (255 - alpha) + to * alpha + 127) / 255; };
    return opaque(mix(redOf(below), redOf(above)), mix(greenOf(below), greenOf(above)),
                  mix(blueOf(below), blueOf(above)));
}

Rect intersection(const Rect& a, const Rect& b);

/// Draws `from`, which lies inside the source, over `to`, touching only the target's pixels inside `clip`.
/// Equal sizes are copied; others are scaled with a triangle filter that widens when it shrinks.
void drawScaled(const Bitmap& source, const Rect& from, Bitmap& target, const Rect& to, const Rect& clip);

} // namespace Tollerwyn::Host
