#pragma once

#include <cmath>

namespace Tollerwyn::Video {

/// Added before every rounding, so that a value meant to lie on a frame boundary does not fall just short of it.
inline constexpr double kSnapStep = 1e-7;

/// The multiple of the step that is nearest to one step later.
inline double snapUp(double value)
{
    return std::round((value + kSnapStep) * 1e7) * kSnapStep;
}

} // namespace Tollerwyn::Video
