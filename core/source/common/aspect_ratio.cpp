/*
 * Reduces display sizes to aspect ratios and derives even widths from a height and a ratio. The
 * arithmetic is done in 64 bits, and outputs are written after the checks have passed.
 */
#include "core/source/common/aspect_ratio.h"

#include "base/log.h"

#include <numeric>

namespace Tollerwyn::Video {

uint32_t greatestCommonDivisor(int32_t a, int32_t b)
{
    // Widened because the absolute value of INT32_MIN does not fit 32 bits. The result is 0 if
    // both are 0.
    return static_cast<uint32_t>(std::gcd(int64_t{a}, int64_t{b}));
}

Result calcDisplayAspectRatio(AspectRatio& ratio, Size displaySize)
{
    if (displaySize.isEmpty()) {
        MORVELT_LOG(LogLevel::Error, "Incompatible display aspect ratio [%d,%d], the video cannot be imported",
                    displaySize.width, displaySize.height);
        return Result::False;
    }
    const uint32_t divisor = greatestCommonDivisor(displaySize.width, displaySize.height);
    ratio = {static_cast<uint32_t>(displaySize.width) / divisor, static_cast<uint32_t>(displaySize.height) / divisor};
    return Result::Ok;
}

Result scaleByRatioEven(uint32_t& value, AspectRatio ratio)
{
    if (ratio.numerator == 0 || ratio.denominator == 0)
        return Result::False;
    // 480 at 16:9 gives 853 after truncation, then 854.
    uint64_t scaled = uint64_t{value} * ratio.numerator / ratio.denominator;
    scaled += scaled % 2;
    // Tested after rounding, which can itself pass the limit: 2147483647 becomes 2147483648.
    if (scaled > INT32_MAX)
        return Result::False;
    value = static_cast<uint32_t>(scaled);
    return Result::Ok;
}

Result widthFromAspectRatio(Size& size, AspectRatio ratio)
{
    auto width = static_cast<uint32_t>(size.height);
    // A negative height has become a huge unsigned number by now, so it is refused before scaling.
    if (size.height < 0 || scaleByRatioEven(width, ratio) != Result::Ok)
        return Result::False;
    size.width = static_cast<int32_t>(width);
    return Result::Ok;
}

} // namespace Tollerwyn::Video
