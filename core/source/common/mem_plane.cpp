/*
 * Describes the planes of an image by address, row length, element size and extent.
 * makeMemPlaneList covers the whole picture. makeMemPlaneListRect starts from that list and
 * narrows it to a rectangle, which clipToPicture first cuts to the picture.
 */
#include "core/source/common/mem_plane.h"

#include "core/source/common/pixel_format_table.h"
#include "core/source/common/video_image.h"

#include <algorithm>

namespace Tollerwyn::Graphics {

using namespace Video;

namespace {

const PixelLayout& layoutOf(IImageSource& image)
{
    return pixelLayout(pixelFormatRowForCode(image.pixelFormat()));
}

// An access other than Read or Write gives null, so the list then holds only the planes' geometry.
uint8_t* planeData(IImageSource& image, uint32_t plane, PlaneAccess access)
{
    if (access == PlaneAccess::Read)
        return image.readPlane(plane).data;
    return access == PlaneAccess::Write ? image.writePlane(plane).data : nullptr;
}

} // namespace

MemPlaneList makeMemPlaneList(IImageSource& image, PlaneAccess access)
{
    const PixelLayout& layout = layoutOf(image);
    // An image whose planes do not fit the layout of its format gets an empty list.
    if (image.planeCount() != layout.planeCount)
        return {};
    const Size size = image.size();
    MemPlaneList list{.count = layout.planeCount};
    for (uint32_t i = 0; i < list.count; ++i) {
        // Later planes are divided, rounding down: with both divisors at 2, a 1920 by 1080 picture
        // has 960 by 540 there.
        list[i] = {planeData(image, i, access), image.rowBytes(i), layout.elementBytes(i),
                   i == 0 ? size.width : size.width / layout.xDivisor,
                   i == 0 ? size.height : size.height / layout.yDivisor};
    }
    return list;
}

MemPlaneList makeMemPlaneListRect(IImageSource& image, const Rect& rect, PlaneAccess access)
{
    MemPlaneList list = makeMemPlaneList(image, access);
    const PixelLayout& layout = layoutOf(image);
    const Rect part = clipToPicture(rect, list[0].size());
    for (uint32_t i = 0; i < list.count; ++i) {
        MemPlane& plane = list[i];
        const int32_t block = layout.pixelsPerBlock;
        if (plane.data && i == 0)
            plane.data = plane.row(part.y) + (ptrdiff_t{part.x} + block - 1) / block * layout.bytesPerBlock;
        else if (plane.data)
            plane.data = plane.at(part.x / layout.xDivisor, part.y / layout.yDivisor);
        plane.width = i == 0 ? part.width / block * block : part.width / layout.xDivisor;
        plane.height = i == 0 ? part.height : part.height / layout.yDivisor;
    }
    return list;
}

Rect clipToPicture(const Rect& rect, Size picture)
{
    const int32_t left = std::max(rect.x, 0);
    const int32_t top = std::max(rect.y, 0);
    // Widened to 64 bits, since x + width may pass the range of int32_t. In a 64 by 64 picture,
    // {-10, 20, 100, 50} ends at 64 both ways and becomes {0, 20, 64, 44}.
    const int64_t right = std::min<int64_t>(picture.width, int64_t{rect.x} + rect.width);
    const int64_t bottom = std::min<int64_t>(picture.height, int64_t{rect.y} + rect.height);
    // Also catches a rectangle whose own width or height is zero or negative.
    if (right <= left || bottom <= top)
        return {};
    return {left, top, static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

} // namespace Tollerwyn::Graphics
