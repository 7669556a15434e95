#pragma once

#include "core/source/common/color_matrix.h"
#include "core/source/common/pixel_format_table.h"

#include <cstddef>

// The files that are built for other instruction sets include this, so it must stay free of inline functions that they
// call: the linker could keep their copy for everybody.
namespace Tollerwyn::Graphics::YCbCr {

/// Where the channels lie in a 4-byte pixel.
struct ChannelOffsets {
    uint8_t r, g, b, a;
};
/// By ChannelOrder.
inline constexpr ChannelOffsets kChannelOffsets[] = {{2, 1, 0, 3}, {1, 2, 3, 0}, {3, 2, 1, 0}, {0, 1, 2, 3}};

/// Full range to video range, in Q15.
inline constexpr int16_t kLumaRangeFactor = 28142;
inline constexpr int16_t kChromaRangeFactor = 28784;

/// All that a kernel needs beside the pixels.
struct KernelSettings {
    Video::YCbCrMatrix forward{};
    Video::YCbCrInverseMatrix inverse{};
    /// The plain build's coefficients: Q15 without the limits of 16 bits.
    struct {
        int32_t lumaScale, inverseLumaScale, cbToB, crToR, cbToG, crToG;
    } wide{};

    Video::ChannelOrder order{}; ///< Of the RGBA side.
    uint8_t alpha = 255;
    uint8_t permutation[4]{};

    bool sourceChromaFirst = false; ///< Packed 4:2:2 is Cb Y Cr Y, not Y Cb Y Cr.
    bool destinationChromaFirst = false;

    /// A 16-bit sample is un-swapped, shifted and swapped, in that order.
    bool sourceSwapped = false;
    int32_t leftShift = 0;
    int32_t rightShift = 0;
    bool destinationSwapped = false;

    int16_t rangeFactor = 0;
};

/// The rows that one call reads and writes, unaligned. Those not in use are null.
///
/// A YCbCr picture has luma first and then its chroma planes. A packed 4:2:2 source is given twice, as luma and as
/// chroma, so that a last odd pixel can borrow the chroma of the pair before it. Kernels that make 4:2:0 get the second
/// row after the first: RGBA at in[1], packed 4:2:2 at in[2], its luma at out[2].
struct KernelRows {
    const uint8_t* in[4];
    uint8_t* out[4];
};

/// `pixels` is a multiple of the kernel's block.
using RowFunction = void (*)(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings);

inline constexpr size_t kMostBytesPerBlock = 128;

/// One build of one kernel. The builds round differently, so which widths each takes is part of the result.
struct Kernel {
    RowFunction run = nullptr; ///< Null leaves the work to the next plainer build.
    int32_t blockPixels = 1;
    int32_t leastWidth = 0;
    int32_t widthMultiple = 1;
    RowFunction runNarrow = nullptr; ///< For the widths that `run` does not take.
};

/// The kernels of one build.
struct KernelSet {
    Kernel ycbcr42xBiToRGBA;
    Kernel ycbcr42xPlanarToRGBA;
    Kernel ycbcr411PlanarToRGBA;
    Kernel ycbcr422PackedToRGBA;
    Kernel rgbaToYCbCr422Packed;
    Kernel rgbaToYCbCr422Bi;
    Kernel rgbaToYCbCr420Bi;
    Kernel rgbaToLuma;
    Kernel jpegPlanarTo422Packed;
    Kernel jpegBiTo422Packed;
    Kernel jpeg422Packed;

    // No AVX2 builds from here on.
    Kernel jpegPlane;
    Kernel copyRGBA;
    Kernel copyRGBAToRGB;
    Kernel copyRGBToRGBA;
    Kernel splitRGBA;
    Kernel copyYCbCr422Packed;
    Kernel copy422PackedTo422Bi;
    Kernel copy422PackedTo420Bi;
    Kernel copy42xBiTo422YCbCr;
    Kernel copy42xPlanarTo422YCbCr;
    Kernel copy411PlanarTo422YCbCr;
    Kernel copy422Packed10To42xBiYCbCr16;
    Kernel copy422Packed16To42xBiYCbCr16;
    Kernel copy42xBi16To422Packed10;
    Kernel copy42xBi16To422Packed16;
    Kernel copy42xBi16To444YCbCr10A2;
    Kernel copy422Packed10To444YCbCr10A2;
    Kernel copy422Packed16To444YCbCr10A2;
    Kernel copyPlanar16To444YCbCr10A2;

    // Only plain builds from here on.
    Kernel ycbcr42xBi16ToRGBA;
    Kernel ycbcr42xPlanar16ToRGBA;
    Kernel ycbcr444Planar16ToRGBA;
    Kernel copy422Packed16To444YCbCr16;
    Kernel copy422Packed10To422Packed;
    Kernel copyPlane16;
    Kernel copyPlane16To8;
    Kernel interleaveChroma16;
    /// These average two rows of Cb and Cr, which may be the same row, into one of pairs.
    Kernel interleaveChroma;
    Kernel interleaveChroma411;
    Kernel interleaveChroma16To8;
};

extern const KernelSet kPlainKernels;
extern const KernelSet kSsse3Kernels;
extern const KernelSet kAvx2Kernels;

} // namespace Tollerwyn::Graphics::YCbCr
