/*
 * Copies pixels between two planes in memory, one memcpy per row. Both functions finish their
 * checks before the first write, so a false result leaves the destination as it was. copyPlane
 * measures rows in blocks and copies what the planes share, while copyPlaneRect measures them in
 * elements and takes the rectangle whole or not at all.
 */
#include "core/source/common/plane_copy.h"

#include <algorithm>
#include <cstring>

namespace Tollerwyn::Graphics {

bool copyPlane(const MemPlane& source, const MemPlane& destination, uint32_t pixelsPerBlock, uint32_t bytesPerBlock)
{
    if (source.bytesPerElement != destination.bytesPerElement)
        return false;
    if (source.size().isEmpty() || destination.size().isEmpty())
        return true;
    // A partial block at the end of a row counts as a whole one: with 6 pixels in 16 bytes, a
    // width of 8 gives (8 + 5) / 6 = 2 blocks, or 32 bytes.
    const auto usedBytes = [&](const MemPlane& plane) {
        return (static_cast<size_t>(plane.width) + pixelsPerBlock - 1) / pixelsPerBlock * bytesPerBlock;
    };
    for (const MemPlane* plane : {&source, &destination}) {
        if (!plane->data || usedBytes(*plane) > plane->rowBytes)
            return false;
    }
    const size_t bytes = std::min(usedBytes(source), usedBytes(destination));
    for (int32_t y = 0; y < std::min(source.height, destination.height); ++y)
        std::memcpy(destination.row(y), source.row(y), bytes);
    return true;
}

bool copyPlaneRect(const MemPlane& source, Point sourceOrigin, const MemPlane& destination, Point destinationOrigin,
                   Video::Size size)
{
    if (source.bytesPerElement != destination.bytesPerElement)
        return false;
    if (size.isEmpty())
        return true;
    // The sums are made in 64 bits, so an origin near the largest int32_t cannot wrap round and
    // pass.
    const auto holds = [size](const MemPlane& plane, Point origin) {
        return plane.data && origin.x >= 0 && origin.y >= 0 && int64_t{origin.y} + size.height <= plane.height &&
               (int64_t{origin.x} + size.width) * plane.bytesPerElement <= plane.rowBytes;
    };
    if (!holds(source, sourceOrigin) || !holds(destination, destinationOrigin))
        return false;
    for (int32_t y = 0; y < size.height; ++y) {
        std::memcpy(destination.at(destinationOrigin.x, destinationOrigin.y + y),
                    source.at(sourceOrigin.x, sourceOrigin.y + y),
                    static_cast<size_t>(size.width) * source.bytesPerElement);
    }
    return true;
}

} // namespace Tollerwyn::Graphics
