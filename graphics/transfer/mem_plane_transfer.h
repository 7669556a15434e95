#pragma once

#include "core/source/common/color_matrix.h"
#include "core/source/common/cpu_features.h"
#include "core/source/common/mem_plane.h"
#include "graphics/transfer/result_code.h"

#include <functional>

namespace Tollerwyn::Graphics::YCbCr {

/// Converts one picture into another, without scaling. It keeps no state, so threads may share it.
///
/// Between 8-bit layouts, and into RGBA, the part that both pictures have is converted. Re-packing deeper layouts
/// mostly demands equal sizes. Nothing outside the planes is read or written.
using TransferFunction = std::function<ResultCode(const MemPlaneList& source, const MemPlaneList& destination)>;

/// Chooses the conversion between two memory layouts.
class MemPlaneTransfer {
public:
    /// A matrix counts only on the YCbCr side of a conversion from or to RGBA.
    struct Params {
        Video::PixelRow sourceRow{};
        Video::ColorMatrix sourceMatrix;
        Video::PixelRow destinationRow{};
        Video::ColorMatrix destinationMatrix;
        uint8_t alpha = 255; ///< Of RGBA made from YCbCr.
    };

    /// From the formats and colours of two images.
    static Params paramsFor(Video::IVideoImage& source, Video::IVideoImage& destination);

    /// Empty if there is no transfer between the two layouts.
    static TransferFunction select(const Params& params, CpuFeatures features = cpuFeatures());
};

} // namespace Tollerwyn::Graphics::YCbCr
