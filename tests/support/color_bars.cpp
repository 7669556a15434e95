/*
 * Paints a known test picture in many pixel formats and measures how far a BGRA frame is from it.
 * One table holds each bar in RGB and in Y'CbCr, and the painter takes the half that suits the
 * format. The measuring function uses the same table, so a frame can be painted, converted or
 * scaled by the code under test, and then compared.
 */
#include "tests/support/color_bars.h"

#include "core/source/common/frame_lock.h"
#include "core/source/common/mem_plane.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/pixel_format_table.h"

#include <algorithm>
#include <cstring>

namespace Tollerwyn::Test {

using namespace Graphics;
using namespace Video;

namespace {

// Both halves describe the same colour, the second in BT.709 video range, and must be changed
// together: 75 % white is 191 in RGB and 180 in luma.
struct Color {
    uint8_t r, g, b;
    uint8_t y, cb, cr;
};

constexpr int32_t kBarCount = 8;
constexpr Color kBars[kBarCount] = {
    {191, 191, 191, 180, 128, 128}, {191, 191, 0, 168, 44, 136}, {0, 191, 191, 145, 147, 44}, {0, 191, 0, 133, 63, 52},
    {191, 0, 191, 63, 193, 204},    {191, 0, 0, 51, 109, 212},   {0, 0, 191, 28, 212, 120},   {0, 0, 0, 16, 128, 128},
};
constexpr Color kGrey{98, 98, 98, 100, 128, 128};

std::array<uint8_t, 4> packedPixel(PixelFormat format, const Color& c, int32_t x)
{
    // Packed 4:2:2 has one chroma byte for each pixel, Cb at even x and Cr at odd x.
    const uint8_t chroma = x % 2 == 0 ? c.cb : c.cr;
    switch (format) {
    case PixelFormat::Yuy2:
        return {c.y, chroma};
    case PixelFormat::Uyvy:
        return {chroma, c.y};
    case PixelFormat::Rgba:
        return {c.r, c.g, c.b, 255};
    case PixelFormat::Argb:
        return {255, c.r, c.g, c.b};
    case PixelFormat::Abgr:
        return {255, c.b, c.g, c.r};
    // A format without a case of its own is written as B, G, R, A.
    default:
        return {c.b, c.g, c.r, 255};
    }
}

void paintPlanar(const MemPlaneList& planes, const PixelLayout& layout, const Color& color, int32_t x, int32_t y)
{
    const uint32_t bytes = planes[0].bytesPerElement;
    const auto put = [&](uint8_t* to, uint8_t value) {
        // Eight-bit values are scaled up to the component's depth: luma 180 becomes 720 in 10
        // bits. The copy takes the low byte first, which relies on a little-endian processor.
        const auto sample = static_cast<uint16_t>(value << (layout.bitsPerComponent - 8));
        std::memcpy(to, &sample, bytes);
    };
    put(planes[0].at(x, y), color.y);
    x /= layout.xDivisor;
    y /= layout.yDivisor;
    put(planes[1].at(x, y), color.cb);
    // With two planes Cr follows Cb within the same element. Pixels that share a chroma sample
    // each write it, and the last one wins.
    put(planes.count == 2 ? planes[1].at(x, y) + bytes : planes[2].at(x, y), color.cr);
}

} // namespace

IPtr<IMediaSample> blankFrame(PixelFormat format, Size size, Rect aperture)
{
    FrameRequest request({.pixelFormat = format,
                          .codedSize = size,
                          .cleanAperture = aperture,
                          .colorCodes = {ColorPrimaries::Bt709, ColorTransfer::Bt709, ColorMatrixCode::Bt709}});
    return makeObject<MemoryBlockAllocator>()->allocateDecodedFrame(nullptr, &request);
}

IPtr<IMediaSample> colorBars(PixelFormat format, Size size, Rect aperture)
{
    IPtr<IMediaSample> frame = blankFrame(format, size, aperture);
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame.get());
    const FrameLock lock(image);
    const MemPlaneList planes = makeMemPlaneList(*image, PlaneAccess::Write);
    const PixelLayout& layout = pixelLayout(pixelFormatRowForCode(format));
    // The aperture is read back from the image because the argument may be empty, which stands for
    // the whole frame.
    const Rect bars = image->displayInfo().aperture;
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            const bool inside = Rect{x - bars.x, y - bars.y, 1, 1}.isInside(bars.size());
            // The offset is less than the width, so the index stays below eight. In an aperture
            // 1920 wide, offset 239 falls in bar 0, 240 in bar 1 and 1919 in bar 7.
            const Color& color = inside ? kBars[(x - bars.x) * kBarCount / bars.width] : kGrey;
            if (planes.count == 1)
                std::memcpy(planes[0].at(x, y), packedPixel(format, color, x).data(), planes[0].bytesPerElement);
            else
                paintPlanar(planes, layout, color, x, y);
        }
    }
    return frame;
}

int distanceFromColorBars(IMediaSample* frame)
{
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame);
    const FrameLock lock(image);
    // 255 is the largest error a channel can have, so an unusable frame cannot pass as a close
    // match.
    if (!lock || image->pixelFormat() != PixelFormat::Bgra)
        return 255;
    const MemPlane plane = makeMemPlaneList(*image, PlaneAccess::Read)[0];
    int distance = 0;
    for (int32_t y = 0; y < plane.height; ++y) {
        for (int32_t bar = 0; bar < kBarCount; ++bar) {
            // Middles are compared because scaling may blur the edges; at a width of 1920 they lie
            // at 120, 360 and so on. The positions follow the frame's own width, and alpha is
            // compared too, against 255.
            const uint8_t* pixel = plane.at((2 * bar + 1) * plane.width / (2 * kBarCount), y);
            for (const uint8_t expected : packedPixel(PixelFormat::Bgra, kBars[bar], 0))
                distance = std::max(distance, std::abs(*pixel++ - expected));
        }
    }
    return distance;
}

} // namespace Tollerwyn::Test
