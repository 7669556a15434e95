/*
 * Fills images with a repeated byte pattern that is described once for all planes.
 * fillImageBlack() picks pattern and plane layout by pixel format, fillImagePlanes() locks the
 * image and maps its planes, and fillPlanesWithPattern() cuts out each plane's bytes and fills it.
 */
#include "core/source/common/image_fill.h"

#include "core/source/common/frame_lock.h"

#include <algorithm>

namespace Tollerwyn::Video {

using Graphics::FillPattern;

Result fillImageBlack(IImageSource& image)
{
    constexpr FillPlanes kRgba{1, {{{0, 4}}}};
    constexpr FillPlanes kPacked{1, {{{0, 2}}}};
    constexpr FillPlanes kBiplanar{2, {{{0, 1}, {1, 2, 2, 2}}}};
    switch (image.pixelFormat()) {
    case PixelFormat::Bgra:
    case PixelFormat::Rgba:
        return fillImagePlanes(image, kRgba, {4, 1, {0, 0, 0, 255}});
    case PixelFormat::Argb:
    case PixelFormat::Abgr:
        return fillImagePlanes(image, kRgba, {4, 1, {255, 0, 0, 0}});
    case PixelFormat::Uyvy:
        return fillImagePlanes(image, kPacked, {2, 2, {128, 16, 128, 16}});
    case PixelFormat::Yuy2:
        return fillImagePlanes(image, kPacked, {2, 2, {16, 128, 16, 128}});
    case PixelFormat::Nv12:
        return fillImagePlanes(image, kBiplanar, {3, 1, {16, 128, 128}});
    default:
        return Result::False;
    }
}

Result fillImagePlanes(IImageSource& image, const FillPlanes& description, const FillPattern& pattern)
{
    // Must come before the planes are mapped and last until the fill is done; the destructor
    // unlocks on return.
    const FrameLock lock(&image);
    if (!lock)
        return Result::False;
    const Graphics::MemPlaneList planes = Graphics::makeMemPlaneList(image, Graphics::PlaneAccess::Write);
    return okIf(fillPlanesWithPattern(planes, description, Rect::of(planes[0].size()), pattern));
}

bool fillPlanesWithPattern(const Graphics::MemPlaneList& planes, const FillPlanes& description, const Rect& rect,
                           const FillPattern& pattern)
{
    // A plane's bytes are copied as one run. With two NV12 elements, Y U V Y U V, the luma run
    // would take Y U, so several planes allow one element only.
    if (description.count != planes.count || (planes.count > 1 && pattern.group > 1))
        return false;
    const size_t group = std::max<size_t>(pattern.group, 1);
    for (uint32_t i = 0; i < planes.count; ++i) {
        const auto& [offset, elementSize, xDivisor, yDivisor] = description.planes[i];
        // A plane whose bytes the pattern does not hold is left as it was, and the answer is still
        // true. For NV12 black, plane 1 needs 1 + 1 * 2 = 3 bytes, just what the pattern has.
        if (offset + group * elementSize > std::min(group * pattern.size, pattern.bytes.size()))
            continue;
        FillPattern part{static_cast<uint16_t>(elementSize), pattern.group};
        std::copy_n(pattern.bytes.begin() + offset, group * elementSize, part.bytes.begin());
        Graphics::fillPlaneRect(
            planes[i], {rect.x / xDivisor, rect.y / yDivisor, rect.width / xDivisor, rect.height / yDivisor}, part);
    }
    return true;
}

} // namespace Tollerwyn::Video
