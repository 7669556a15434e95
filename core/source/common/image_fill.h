#pragma once

// Kept for hosts; nothing in the module calls it.

#include "core/source/common/plane_fill.h"
#include "morvelt/result.h"

namespace Tollerwyn::Video {

/// Which bytes of a fill pattern go to which plane. The pattern's size is that of one element of every plane together.
struct FillPlanes {
    struct Plane {
        uint32_t byteOffset = 0;
        uint32_t elementSize = 0;
        int32_t xDivisor = 1;
        int32_t yDivisor = 1;
    };
    uint32_t count = 0;
    std::array<Plane, 4> planes{};
};

/// Locks the image and makes it opaque black. False unless it is 8-bit RGBA, 8-bit packed 4:2:2 or NV12.
Result fillImageBlack(IImageSource& image);

/// Locks the image and fills all of it. False if it cannot be locked or filled.
Result fillImagePlanes(IImageSource& image, const FillPlanes& description, const Graphics::FillPattern& pattern);

/// `rect` is in pixels. False if the numbers of planes differ, or if a group of elements is to go to several planes.
bool fillPlanesWithPattern(const Graphics::MemPlaneList& planes, const FillPlanes& description, const Rect& rect,
                           const Graphics::FillPattern& pattern);

} // namespace Tollerwyn::Video
