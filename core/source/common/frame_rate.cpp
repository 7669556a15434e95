/*
 * Turns a measured frame rate into a fraction, first by a table of broadcast rates and then by
 * decimal scaling.
 */
#include "core/source/common/frame_rate.h"

namespace Tollerwyn::Video {
namespace {

constexpr FrameRate fraction(int64_t numerator, int64_t denominator)
{
    return {numerator, denominator, static_cast<double>(numerator) / static_cast<double>(denominator)};
}

struct SnappingRange {
    double low, middle, high;
    FrameRate upToMiddle, aboveMiddle;
};

constexpr SnappingRange kSnappingRanges[] = {
    {23.95, 23.98, 24.05, fraction(24000, 1001), fraction(24, 1)},
    {24.95, 24.98, 25.05, fraction(25000, 1001), fraction(25, 1)},
    {29.96, 29.98, 30.05, fraction(30000, 1001), fraction(30, 1)},
    {49.98, 50.05, 50.05, fraction(50, 1), fraction(50, 1)},
    {59.91, 59.97, 60.05, fraction(60000, 1001), fraction(60, 1)},
};

} // namespace

FrameRate frameRateToFraction(double rate)
{
    for (const SnappingRange& range : kSnappingRanges) {
        // 23.976 is not above 23.98 and gives 24000/1001, while 23.99 gives 24/1.
        if (rate >= range.low && rate <= range.high)
            return rate <= range.middle ? range.upToMiddle : range.aboveMiddle;
    }

    int64_t denominator = 1'000'000;
    // Written as a negation so that NaN fails too; the bound keeps the cast to int64_t from
    // overflowing.
    if (!(rate >= 0.0 && rate * static_cast<double>(denominator) < 0x1p63))
        rate = 0.0;
    const auto numerator = [&] { return static_cast<int64_t>(static_cast<double>(denominator) * rate); };
    // Drops trailing zeros: 12.5 starts as 12500000/1000000 and ends as 12500/1000.
    while (denominator > 1000 && numerator() % 10 == 0)
        denominator /= 10;
    return fraction(numerator(), denominator);
}

} // namespace Tollerwyn::Video
