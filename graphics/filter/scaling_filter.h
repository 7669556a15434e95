#pragma once

#include "graphics/filter/image_filter.h"
#include "graphics/filter/image_scaler.h"

namespace Tollerwyn::Video {

/// What a scaling filter is made for. Only the target size binds it; it takes the rest from each frame.
struct ScalingSettings {
    Rect sourceRect;
    Size targetSize;
    ColorCodes colorCodes{.transfer = ColorTransfer::Bt709};
    PixelFormat pixelFormat = PixelFormat::None;
};

ScalingSettings readScalingSettings(IMediaAttributes* source, IMediaAttributes* target);

/// A filter that scales the clean aperture of each frame and keeps its pixel format. Where the format has subsampled
/// chroma, the aperture is rounded to whole chroma samples and the target size up to them.
IPtr<IImageFilter> createScalingFilter(const ScalingSettings& settings, IPtr<IScalerRegistry> registry);

} // namespace Tollerwyn::Video
