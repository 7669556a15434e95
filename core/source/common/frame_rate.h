#pragma once

#include <cstdint>

namespace Tollerwyn::Video {

/// A frame rate as an exact fraction, and as its value in frames per second.
struct FrameRate {
    int64_t numerator = 0;
    int64_t denominator = 1;
    double rate = 0.0;

    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

/// Snaps a measured rate to the broadcast rate near it; any other keeps three to six decimals. What is no rate at all
/// (negative, not finite, too large) gives 0 / 1000.
FrameRate frameRateToFraction(double rate);

/// Outputs' delays are counted in frames of this rate, whatever the project's: so many more frames are preloaded, and
/// kept for an output that lags.
constexpr double kDelayFrameRate = 60.0;

} // namespace Tollerwyn::Video
