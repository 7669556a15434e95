#pragma once

#include "morvelt/pixel_format.h"

#include <array>

namespace Tollerwyn::Video {

/// The bits of PixelLayout::flags.
enum class LayoutFlag : uint8_t {
    HasChroma = 1,
    YCbCr = 2, ///< With HasChroma on every YCbCr layout but V210 and V216.
    Extended = 4,
    MemoryOnly = 8,
    Float = 16,
    ByteSwapped = 32, ///< The 16-bit samples are big-endian.
    LowBits = 64,     ///< The samples lie in the low bits of their 16-bit elements.
};

/// One row of the pixel-format table. Plane 0 holds luma or whole pixels, plane 1 Cb or CbCr pairs, plane 2 Cr.
struct PixelLayout {
    PixelRow row;
    uint8_t xDivisor; ///< Pixels of a row that share a chroma sample.
    uint8_t yDivisor; ///< Rows that share a row of chroma.
    uint8_t flags;
    uint8_t planeCount;
    std::array<uint8_t, 4> bytesPerElement; ///< 0 for absent planes and for block-packed layouts.
    uint8_t bitsPerComponent;
    uint8_t alphaBits;
    uint8_t bytesPerBlock; ///< Of plane 0.
    uint8_t pixelsPerBlock;

    constexpr bool has(LayoutFlag flag) const { return (flags & static_cast<uint8_t>(flag)) != 0; }

    /// The element size by which a MemPlane describes that plane: 0 if a pixel is not a whole number of bytes.
    constexpr uint32_t elementBytes(uint32_t plane) const
    {
        if (plane > 0)
            return bytesPerElement[plane];
        return bytesPerBlock % pixelsPerBlock == 0 ? bytesPerBlock / pixelsPerBlock : 0;
    }
};

/// A row outside the table has no planes, and divisors and pixels per block of 1.
const PixelLayout& pixelLayout(PixelRow row);

/// Bgra for every code without a row of its own.
PixelRow pixelFormatRowForCode(PixelFormat code);
/// None for a row that the host has no code for.
PixelFormat pixelFormatCodeForRow(PixelRow row);

/// Whether it is three planes of YCbCr with 9 to 16 bits.
bool isPlanar16Row(PixelRow row);
/// Whether it is three planes of 8-bit YCbCr whose chroma neighbouring pixels of a row share, as in 4:2:2.
bool isSubsampledPlanar8Row(PixelRow row);
/// Whether it is one of the orders of 8-bit RGB with alpha.
bool isEightBitRgbRow(PixelRow row);

/// The channels of an RGB pixel, first byte first.
enum class ChannelOrder : uint32_t { Bgra = 0, Argb = 1, Abgr = 2, Rgba = 3 };

/// Bgra for rows that are not RGB.
ChannelOrder channelOrderForRow(PixelRow row);

} // namespace Tollerwyn::Video
