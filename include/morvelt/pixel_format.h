#pragma once

#include <cstdint>

namespace Tollerwyn::Video {

/// The host's code for a memory layout, which travels as "VideoPixelFormat". Names of RGB layouts give the bytes in
/// memory order. Every code not listed is taken as Bgra.
enum class PixelFormat : int32_t {
    None = 0,
    Bgra = 3,
    Rgba = 4,
    Argb = 5,
    Abgr = 6,
    Uyvy = 7,
    Yuy2 = 8,
    Nv12 = 9,
    Planar420 = 10,
    Planar422 = 11,
    Planar411 = 12,
    Planar420P12 = 17,
    Planar420P12Swapped = 18,
    Planar422P10 = 19,
    Planar422P10Swapped = 20,
    Planar422P12 = 21,
    Planar422P12Swapped = 22,
    Planar444P12 = 23,
    Planar444P12Swapped = 24,
    V210 = 25,
    V216 = 26,
    P010 = 27,
    P210 = 28,
    P016 = 29,
    P216 = 30,
};

/// A row of the pixel-format table: how allocators, textures and transfers name a layout.
/// "Swapped" layouts have big-endian 16-bit elements. Rows named by a letter share a shape with their neighbour; the
/// module knows their sizes but neither reads nor writes their pixels.
enum class PixelRow : uint32_t {
    Argb = 0,
    Rgba = 1,
    Abgr = 2,
    Bgra = 3,
    Yuy2 = 4,
    Uyvy = 5,
    Nv12 = 6,
    Planar420 = 7,
    Planar422 = 8,
    Planar444 = 9,
    Biplanar422 = 10,
    Biplanar444 = 11,
    Rgb10A2 = 12,
    Bgr10A2 = 13,
    YCbCr10A2 = 14,
    Rgba16 = 15,
    Rgba16Float = 16,
    YCbCrA16 = 17,
    P016 = 18,
    P216 = 19,
    P416 = 20,
    Single32A = 21,
    Single32B = 22,
    Single32Float = 23,
    Pair32A = 24,
    Pair32B = 25,
    Pair32Float = 26,
    Quad32A = 27,
    Quad32B = 28,
    Quad32Float = 29,
    Bgra16 = 30,
    Bgra16Float = 31,
    Packed10 = 32,
    Packed12 = 33,
    V210 = 34,
    V216 = 35,
    Planar411 = 36,
    Planar420P10 = 37,
    Planar420P12 = 38,
    Planar420P16 = 39,
    Planar422P10 = 40,
    Planar422P12 = 41,
    Planar422P16 = 42,
    Planar444P10 = 43,
    Planar444P12 = 44,
    Planar444P16 = 45,
    Planar420P10Swapped = 46,
    Planar420P12Swapped = 47,
    Planar420P16Swapped = 48,
    Planar422P10Swapped = 49,
    Planar422P12Swapped = 50,
    Planar422P16Swapped = 51,
    Planar444P10Swapped = 52,
    Planar444P12Swapped = 53,
    Planar444P16Swapped = 54,
};
inline constexpr uint32_t kPixelRowCount = 55;

/// Code points of ITU-T H.273. A file may carry others.
enum class ColorPrimaries : uint8_t { Bt709 = 1, Unspecified = 2, Bt470Bg = 5, Bt601 = 6, Bt2020 = 9, DisplayP3 = 12 };
enum class ColorTransfer : uint8_t {
    Bt709 = 1,
    Unspecified = 2,
    Gamma22 = 4,
    Bt601 = 6,
    Srgb = 13,
    PerceptualQuantizer = 16,
    Gamma26 = 17,
};
enum class ColorMatrixCode : uint8_t { Bt709 = 1, Unspecified = 2, Bt470Bg = 5, Bt601 = 6, Bt2020 = 9 };
/// The marked values say that the transfer was taken from a display gamma of about 2.0.
enum class ColorRange : uint8_t { Full = 0, Limited = 1, FullMarked = 4, LimitedMarked = 5 };

/// What the numbers of a picture mean. As made, it describes nothing.
struct ColorCodes {
    ColorPrimaries primaries = ColorPrimaries::Unspecified;
    ColorTransfer transfer = ColorTransfer::Unspecified;
    ColorMatrixCode matrix = ColorMatrixCode::Unspecified;
    ColorRange range = ColorRange::Limited;

    constexpr bool isFullRange() const { return range == ColorRange::Full || range == ColorRange::FullMarked; }
    friend constexpr bool operator==(const ColorCodes&, const ColorCodes&) = default;
};
static_assert(sizeof(ColorCodes) == 4);

} // namespace Tollerwyn::Video
