#pragma once

#include "morvelt/geometry.h"
#include "morvelt/result.h"

namespace Tollerwyn::Video {

/// Width to height, of a display or of a pixel.
struct AspectRatio {
    uint32_t numerator = 0;
    uint32_t denominator = 0;

    friend bool operator==(const AspectRatio&, const AspectRatio&) = default;
};

/// Of the absolute values.
uint32_t greatestCommonDivisor(int32_t a, int32_t b);

// These answer False, and leave their output alone, when there is no result.

/// The size in lowest terms. An empty size is logged as a reason to refuse the file.
Result calcDisplayAspectRatio(AspectRatio& ratio, Size displaySize);
/// Truncates, then rounds up to an even number. The result always fits an int32_t.
Result scaleByRatioEven(uint32_t& value, AspectRatio ratio);
/// Sets the width from the height in the same way.
Result widthFromAspectRatio(Size& size, AspectRatio ratio);

} // namespace Tollerwyn::Video
