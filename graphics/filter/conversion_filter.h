#pragma once

#include "graphics/filter/image_filter.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// A filter that converts the clean aperture of each frame to the target's pixel format, on the context's parallel
/// executor. Null if the context has none, or the target names no format.
IPtr<IImageFilter> createPixelFormatConversionFilter(IUnknown* context, IMediaAttributes* target);

} // namespace Tollerwyn::Video
