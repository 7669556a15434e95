#pragma once

#include "core/source/common/aspect_ratio.h"
#include "core/source/common/attribute_set.h"
#include "graphics/filter/image_filter_type.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Video {

/// What a request asks of a filter. What its types do not need, and what the request does not say, is zero.
struct ImageFilterDescription {
    ImageFilterType types = ImageFilterType::None;
    PixelFormat sourceFormat = PixelFormat::None;
    Size imageSize;
    Size displaySize;
    Rect aperture;
    AspectRatio aspectRatio;
    PixelFormat targetFormat = PixelFormat::None;
    Size targetDisplaySize; ///< If the target names none, the source's size with square pixels.

    static ImageFilterDescription read(ImageFilterType types, AttributeSetRef source, AttributeSetRef target);

    /// A new set that names the image filter and describes the source after its conversion. Null on failure.
    IPtr<IMediaAttributes> writeComponentInfo() const;
};

} // namespace Tollerwyn::Video
