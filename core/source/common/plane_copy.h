#pragma once

#include "core/source/common/mem_plane.h"

namespace Tollerwyn::Graphics {

/// The position of an element in a plane.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

/// Copies the blocks that both planes have, from the top left. False, with nothing copied, if their element sizes
/// differ or a row does not hold its blocks.
bool copyPlane(const MemPlane& source, const MemPlane& destination, uint32_t pixelsPerBlock, uint32_t bytesPerBlock);

/// False, with nothing copied, if the element sizes differ or the rectangle leaves the memory of either plane.
bool copyPlaneRect(const MemPlane& source, Point sourceOrigin, const MemPlane& destination, Point destinationOrigin,
                   Video::Size size);

} // namespace Tollerwyn::Graphics
