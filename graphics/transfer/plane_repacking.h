#pragma once

#include "core/source/common/color_matrix.h"
#include "core/source/common/cpu_features.h"
#include "core/source/common/mem_plane.h"
#include "core/source/common/pixel_format_table.h"
#include "graphics/transfer/result_code.h"

// Kept for hosts; nothing in the module calls it.
// Re-packing between single planes that MemPlaneTransfer has no route for. Each function converts the part that both
// sides have, and answers BadParameters for elements of the wrong size.
namespace Tollerwyn::Graphics::YCbCr {

/// Byte positions within a 4-byte pixel.
using BytePermutation = std::array<uint8_t, 4>;

/// Byte k of a 3-byte pixel is the source's byte `permutation[k]`.
ResultCode copyRGBAToRGB(const MemPlane& source, const MemPlane& destination, BytePermutation permutation,
                         CpuFeatures features = cpuFeatures());

/// Byte k of a 3-byte pixel goes to byte `permutation[k]`, and alpha to the last of them.
ResultCode copyRGBToRGBA(const MemPlane& source, const MemPlane& destination, BytePermutation permutation,
                         uint8_t alpha, CpuFeatures features = cpuFeatures());

/// Into planes of red, green, blue and, if the fourth has memory, alpha. All must have the source's size.
ResultCode splitRGBA(const MemPlane& source, Video::ChannelOrder order, const MemPlaneList& destination,
                     CpuFeatures features = cpuFeatures());

/// Only the luma of a conversion to YCbCr.
ResultCode convertRGBAToLuma(const MemPlane& source, Video::ChannelOrder order, const MemPlane& destination,
                             const Video::ColorMatrix& matrix, CpuFeatures features = cpuFeatures());

/// V216 to four words for each pixel: Y, Cb, Cr and an opaque alpha.
ResultCode copy422Packed16To444YCbCr16(const MemPlane& source, const MemPlane& destination);

/// V210 to UYVY, keeping the top eight bits.
ResultCode copy422Packed10To422Packed(const MemPlane& source, const MemPlane& destination);

/// Keeps bytes 1 and 3 of every 4-byte element.
ResultCode copyHighBytes(const MemPlane& source, const MemPlane& destination);

/// Whether the rows are long enough for the width in V210 blocks.
bool holdsPacked10(const MemPlane& plane);
bool holdsPacked16(const MemPlane& plane);

} // namespace Tollerwyn::Graphics::YCbCr
