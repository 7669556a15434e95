#pragma once

#include "core/source/common/attribute_set.h"
#include "graphics/filter/image_filter_type.h"
#include "morvelt/geometry.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Video {

/// The value of "VideoInternalScalingModes" that fits the picture into the target. Any other but 0 forces scaling.
inline constexpr uint8_t kScalingModeFit = 3;

/// The order in which the steps run when no one filter does them all.
inline constexpr ImageFilterType kImageFilterTypeOrder[] = {ImageFilterType::Scaling, ImageFilterType::Conversion,
                                                            ImageFilterType::Fit};

/// What it takes to turn frames of one description into those of another. A missing attribute leaves its field 0.
struct FilterPlan {
    PixelFormat sourceFormat{};
    Size sourceSize;
    Size sourceDisplaySize;
    Rect sourceAperture;
    Size canvasSize; ///< When fitting: the size that was asked for.
    PixelFormat targetFormat{};
    Size targetSize;
    uint8_t scalingMode = 0;
    ImageFilterType filterBits = ImageFilterType::None;
};

FilterPlan planImageFilters(AttributeSetRef source, AttributeSetRef target);

/// Reads all but the target format, and settles the target size so that it has the source's display aspect.
void fitDisplayAspect(FilterPlan& plan, AttributeSetRef source, AttributeSetRef target);

/// Describes what goes into, and comes out of, the step that does those filter types. False if a write fails.
Result makeFilterStepFormats(const FilterPlan& plan, ImageFilterType types, AttributeSetRef input,
                             AttributeSetRef output);

} // namespace Tollerwyn::Video
