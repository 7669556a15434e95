#pragma once

#include "graphics/filter/resample/resample_table.h"

namespace Tollerwyn::Graphics::Resample {

/// The filter that a resampler uses, from the fastest to the sharpest.
enum class FilterSet { Box, Triangle, Lanczos2, Lanczos3 };

/// What a resampler may trade for speed when it shrinks.
enum class ResampleMode : uint32_t {
    Plain = 0,
    Halving = 1, ///< Average blocks of 2 by 2 first, where the sizes allow it.
    Narrow = 2,  ///< The triangle filter only interpolates between the two nearest inputs.
};

/// The table of a filter set for one direction. A horizontal one has rows of 2 weights, or else rows of a multiple
/// of 8 and outputs that share their windows in pairs: the vector passes rely on that.
std::optional<ResampleTable> buildResampleTable(int32_t outputs, int32_t inputs, Direction direction, FilterSet set,
                                                ResampleMode mode = ResampleMode::Plain);

} // namespace Tollerwyn::Graphics::Resample
