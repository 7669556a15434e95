#pragma once

#include "engine/source/output/gpu/conversion_options.h"
#include "morvelt/host_graphics.h"
#include "morvelt/iptr.h"

#include <memory>

namespace Tollerwyn::Video {

/// The way from what is drawn on a host's surface to an image that can be read.
struct ISurfaceConversion {
    virtual ~ISurfaceConversion() = default;

    virtual Result begin() = 0;
    /// Ok only if the target, which makeOutput() made, holds what was drawn.
    virtual Result finish(IPlaneImage& target) = 0;
    virtual IPtr<IPlaneImage> makeOutput(Size size) = 0;
};

/// Hands the picture over in the surface's own layout.
std::unique_ptr<ISurfaceConversion> createPassThrough(IPtr<IHostSurface> surface);

/// Converts it with a compute shader on the surface's device. Null if that cannot be set up.
std::unique_ptr<ISurfaceConversion> createShaderConversion(IPtr<IHostSurface> surface, PixelRow row, Size size,
                                                           ConversionOptions options);

} // namespace Tollerwyn::Video
