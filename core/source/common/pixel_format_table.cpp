/*
 * Describes how pixel rows are laid out in memory and translates between rows and pixel format
 * codes. A constant table holds one layout per row, and a second one pairs codes with rows and is
 * searched from the top in both directions. The predicates work from the layout's fields instead
 * of listing rows, so a new table entry is sorted by its planes, flags and bits, whereas the
 * channel order comes from a fixed list with a default.
 */
#include "core/source/common/pixel_format_table.h"

#include <utility>

namespace Tollerwyn::Video {

namespace {

using enum PixelRow;

constexpr uint8_t bit(LayoutFlag flag)
{
    return static_cast<uint8_t>(flag);
}

constexpr uint8_t kYCbCr = bit(LayoutFlag::HasChroma) | bit(LayoutFlag::YCbCr);
constexpr uint8_t kExtended = bit(LayoutFlag::Extended);
constexpr uint8_t kBlocks = kExtended | bit(LayoutFlag::MemoryOnly);
constexpr uint8_t kPlanes = kYCbCr | kBlocks;
constexpr uint8_t kFloat = bit(LayoutFlag::Float);
constexpr uint8_t kSwapped = bit(LayoutFlag::ByteSwapped);
// Set only on three-plane rows with 10 or 12 bits in two-byte elements; 16-bit components leave no
// bits over.
constexpr uint8_t kLow = bit(LayoutFlag::LowBits);

// Row, chroma divisors, flags, planes, element sizes, bits, alpha bits, bytes and pixels of a block.
constexpr PixelLayout kLayouts[kPixelRowCount] = {
    {Argb, 1, 1, 0, 1, {4}, 8, 8, 4, 1},
    {Rgba, 1, 1, 0, 1, {4}, 8, 8, 4, 1},
    {Abgr, 1, 1, 0, 1, {4}, 8, 8, 4, 1},
    {Bgra, 1, 1, 0, 1, {4}, 8, 8, 4, 1},
    {Yuy2, 2, 1, kYCbCr, 1, {2}, 8, 0, 4, 2},
    {Uyvy, 2, 1, kYCbCr, 1, {2}, 8, 0, 4, 2},
    {Nv12, 2, 2, kYCbCr, 2, {1, 2}, 8, 0, 1, 1},
    {Planar420, 2, 2, kYCbCr, 3, {1, 1, 1}, 8, 0, 1, 1},
    {Planar422, 2, 1, kYCbCr, 3, {1, 1, 1}, 8, 0, 1, 1},
    {Planar444, 1, 1, kYCbCr, 3, {1, 1, 1}, 8, 0, 1, 1},
    {Biplanar422, 2, 1, kYCbCr, 2, {1, 2}, 8, 0, 1, 1},
    {Biplanar444, 1, 1, kYCbCr, 2, {1, 2}, 8, 0, 1, 1},
    {Rgb10A2, 1, 1, 0, 1, {4}, 10, 2, 4, 1},
    {Bgr10A2, 1, 1, 0, 1, {4}, 10, 2, 4, 1},
    {YCbCr10A2, 1, 1, kYCbCr, 1, {4}, 10, 2, 4, 1},
    {Rgba16, 1, 1, 0, 1, {8}, 16, 16, 8, 1},
    {Rgba16Float, 1, 1, kFloat, 1, {8}, 16, 16, 8, 1},
    {YCbCrA16, 1, 1, kYCbCr, 1, {8}, 16, 16, 8, 1},
    {P016, 2, 2, kYCbCr, 2, {2, 4}, 16, 0, 2, 1},
    {P216, 2, 1, kYCbCr, 2, {2, 4}, 16, 0, 2, 1},
    {P416, 1, 1, kYCbCr, 2, {2, 4}, 16, 0, 2, 1},
    {Single32A, 1, 1, kExtended, 1, {4}, 32, 0, 4, 1},
    {Single32B, 1, 1, kExtended, 1, {4}, 32, 0, 4, 1},
    {Single32Float, 1, 1, kExtended | kFloat, 1, {4}, 32, 0, 4, 1},
    {Pair32A, 1, 1, kExtended, 1, {8}, 32, 0, 8, 1},
    {Pair32B, 1, 1, kExtended, 1, {8}, 32, 0, 8, 1},
    {Pair32Float, 1, 1, kExtended | kFloat, 1, {8}, 32, 0, 8, 1},
    {Quad32A, 1, 1, kExtended, 1, {16}, 32, 32, 16, 1},
    {Quad32B, 1, 1, kExtended, 1, {16}, 32, 32, 16, 1},
    {Quad32Float, 1, 1, kExtended | kFloat, 1, {16}, 32, 32, 16, 1},
    {Bgra16, 1, 1, kExtended, 1, {8}, 16, 16, 8, 1},
    {Bgra16Float, 1, 1, kExtended | kFloat, 1, {8}, 16, 16, 8, 1},
    {Packed10, 1, 1, kBlocks, 1, {}, 10, 0, 4, 1},
    {Packed12, 1, 1, kBlocks, 1, {}, 12, 0, 36, 8},
    {V210, 2, 1, kBlocks, 1, {}, 10, 0, 16, 6},
    {V216, 2, 1, kBlocks, 1, {}, 16, 0, 8, 2},
    {Planar411, 4, 1, kPlanes, 3, {1, 1, 1}, 8, 0, 1, 1},
    {Planar420P10, 2, 2, kPlanes | kLow, 3, {2, 2, 2}, 10, 0, 2, 1},
    {Planar420P12, 2, 2, kPlanes | kLow, 3, {2, 2, 2}, 12, 0, 2, 1},
    {Planar420P16, 2, 2, kPlanes, 3, {2, 2, 2}, 16, 0, 2, 1},
    {Planar422P10, 2, 1, kPlanes | kLow, 3, {2, 2, 2}, 10, 0, 2, 1},
    {Planar422P12, 2, 1, kPlanes | kLow, 3, {2, 2, 2}, 12, 0, 2, 1},
    {Planar422P16, 2, 1, kPlanes, 3, {2, 2, 2}, 16, 0, 2, 1},
    {Planar444P10, 1, 1, kPlanes | kLow, 3, {2, 2, 2}, 10, 0, 2, 1},
    {Planar444P12, 1, 1, kPlanes | kLow, 3, {2, 2, 2}, 12, 0, 2, 1},
    {Planar444P16, 1, 1, kPlanes, 3, {2, 2, 2}, 16, 0, 2, 1},
    {Planar420P10Swapped, 2, 2, kPlanes | kLow | kSwapped, 3, {2, 2, 2}, 10, 0, 2, 1},
    {Planar420P12Swapped, 2, 2, kPlanes | kLow | kSwapped, 3, {2, 2, 2}, 12, 0, 2, 1},
    {Planar420P16Swapped, 2, 2, kPlanes | kSwapped, 3, {2, 2, 2}, 16, 0, 2, 1},
    {Planar422P10Swapped, 2, 1, kPlanes | kLow | kSwapped, 3, {2, 2, 2}, 10, 0, 2, 1},
    {Planar422P12Swapped, 2, 1, kPlanes | kLow | kSwapped, 3, {2, 2, 2}, 12, 0, 2, 1},
    {Planar422P16Swapped, 2, 1, kPlanes | kSwapped, 3, {2, 2, 2}, 16, 0, 2, 1},
    {Planar444P10Swapped, 1, 1, kPlanes | kLow | kSwapped, 3, {2, 2, 2}, 10, 0, 2, 1},
    {Planar444P12Swapped, 1, 1, kPlanes | kLow | kSwapped, 3, {2, 2, 2}, 12, 0, 2, 1},
    {Planar444P16Swapped, 1, 1, kPlanes | kSwapped, 3, {2, 2, 2}, 16, 0, 2, 1},
};

// Divisors and pixels per block are 1, so a caller can divide by them for an unknown row too,
// while the plane count of 0 makes the row predicates below answer false.
constexpr PixelLayout kNoLayout{PixelRow{kPixelRowCount}, 1, 1, 0, 0, {}, 0, 0, 0, 1};

// Where two codes share a row, the first is the row's own.
constexpr std::pair<PixelFormat, PixelRow> kCodes[] = {
    {PixelFormat::Bgra, Bgra},
    {PixelFormat::Rgba, Rgba},
    {PixelFormat::Argb, Argb},
    {PixelFormat::Abgr, Abgr},
    {PixelFormat::Uyvy, Uyvy},
    {PixelFormat::Yuy2, Yuy2},
    {PixelFormat::Nv12, Nv12},
    {PixelFormat::Planar420, Planar420},
    {PixelFormat::Planar422, Planar422},
    {PixelFormat::Planar411, Planar411},
    {PixelFormat::Planar420P12, Planar420P12},
    {PixelFormat::Planar420P12Swapped, Planar420P12Swapped},
    {PixelFormat::Planar422P10, Planar422P10},
    {PixelFormat::Planar422P10Swapped, Planar422P10Swapped},
    {PixelFormat::Planar422P12, Planar422P12},
    {PixelFormat::Planar422P12Swapped, Planar422P12Swapped},
    {PixelFormat::Planar444P12, Planar444P12},
    {PixelFormat::Planar444P12Swapped, Planar444P12Swapped},
    {PixelFormat::V210, V210},
    {PixelFormat::V216, V216},
    {PixelFormat::P016, P016},
    {PixelFormat::P216, P216},
    {PixelFormat::P010, P016},
    {PixelFormat::P210, P216},
};

} // namespace

const PixelLayout& pixelLayout(PixelRow row)
{
    const auto index = static_cast<uint32_t>(row);
    // The table is indexed by the row's value, so its entries must keep the order of the PixelRow
    // enumerators. An entry ends with the bytes and pixels of a block: V210 puts 6 pixels in 16
    // bytes, so 1920 pixels fill 320 blocks, or 5120 bytes.
    return index < kPixelRowCount ? kLayouts[index] : kNoLayout;
}

PixelRow pixelFormatRowForCode(PixelFormat code)
{
    for (const auto& [candidate, row] : kCodes) {
        if (candidate == code)
            return row;
    }
    // An unknown code gives the same answer as the Bgra code, so callers cannot tell the two apart
    // here.
    return Bgra;
}

// A round trip need not return the same code: P010 leads to row P016, and that row finds P016,
// which stands higher in the table.
PixelFormat pixelFormatCodeForRow(PixelRow row)
{
    for (const auto& [code, candidate] : kCodes) {
        if (candidate == row)
            return code;
    }
    // Rows without a code, such as Planar444P10, end here, and the frame allocators refuse them
    // for it.
    return PixelFormat::None;
}

bool isPlanar16Row(PixelRow row)
{
    const PixelLayout& layout = pixelLayout(row);
    // The 10, 12 and 16-bit rows with three planes pass, byte-swapped or not; P016 fails because
    // its chroma shares one plane.
    return layout.planeCount == 3 && layout.has(LayoutFlag::YCbCr) && layout.bitsPerComponent > 8 &&
           layout.bitsPerComponent <= 16;
}

bool isSubsampledPlanar8Row(PixelRow row)
{
    const PixelLayout& layout = pixelLayout(row);
    // Planar420, Planar422 and Planar411 pass; Planar444 has a divisor of 1 and fails.
    return layout.planeCount == 3 && layout.has(LayoutFlag::YCbCr) && layout.bitsPerComponent == 8 &&
           layout.xDivisor > 1;
}

bool isEightBitRgbRow(PixelRow row)
{
    const PixelLayout& layout = pixelLayout(row);
    // Having no flags rules out chroma, float and extended rows, and the bit count then drops
    // Rgb10A2 and Rgba16, which leaves the four orders of 8-bit RGB with alpha.
    return layout.flags == 0 && layout.planeCount == 1 && layout.bitsPerComponent == 8;
}

ChannelOrder channelOrderForRow(PixelRow row)
{
    switch (row) {
    case Argb:
        return ChannelOrder::Argb;
    case Abgr:
        return ChannelOrder::Abgr;
    case Rgba:
    case Rgb10A2:
    case Rgba16:
    case Rgba16Float:
        return ChannelOrder::Rgba;
    default:
        // YCbCr rows and the Single32, Pair32 and Quad32 rows land here along with Bgra, so the
        // answer does not show that a row is RGB.
        return ChannelOrder::Bgra;
    }
}

} // namespace Tollerwyn::Video
