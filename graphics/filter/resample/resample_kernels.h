#pragma once

#include "core/source/common/mem_plane.h"
#include "graphics/filter/resample/element_kind.h"
#include "graphics/filter/resample/resample_table.h"
#include "morvelt/geometry.h"

// A plane is scaled row by row in two passes. The vertical pass filters source rows into an intermediate row of
// signed 16-bit values, one for each sample; the horizontal pass filters that into a destination row. In both, a tap
// adds (value * weight + 16384) >> 15. Each tap is rounded alone, so their order does not matter, and every build
// gives the same pixels. Only the average of the halving pass may be one higher in the vector builds.

namespace Tollerwyn::Graphics::Resample {

/// What the passes read of their plane resampler.
struct ResampleState {
    ElementFormat format;
    Video::Size source; ///< In full, also when halving.
    Video::Size destination;
    ResampleTable vertical;
    ResampleTable horizontal;
    ResampleTable horizontalChroma; ///< Only for Ycbcr422.
};

/// Room for the rows between the passes. Each holds the source's samples and a row of the horizontal table more, so
/// that a window can be read whole. What lies behind the samples only meets weights of zero.
struct IntermediateRows {
    static constexpr int32_t kMaxCount = 2;

    int16_t* row[kMaxCount] = {};
    int32_t count = 0;
};

/// Fills intermediate rows for destination row `row` and perhaps the next, and answers how many.
using VerticalPass = int32_t (*)(const ResampleState& state, int32_t row, const IntermediateRows& intermediate,
                                 const MemPlane& source);
using HorizontalPass = void (*)(const ResampleState& state, uint8_t* destination, const int16_t* intermediate);

/// The passes for one element kind. The plain and the vector builds arrange the channels of an intermediate row
/// differently, so the passes of a set belong together.
struct ResampleKernels {
    VerticalPass verticalPass = nullptr;
    VerticalPass halvingVerticalPass = nullptr; ///< Averages blocks of 2 by 2 before it filters.
    HorizontalPass horizontalPass = nullptr;

    friend bool operator==(const ResampleKernels&, const ResampleKernels&) = default;
};

ResampleKernels plainKernels(ElementKind kind);
ResampleKernels ssse3Kernels(ElementKind kind);
/// Has passes of its own for most kinds, and takes the rest from the SSSE3 build.
ResampleKernels avx2Kernels(ElementKind kind);

} // namespace Tollerwyn::Graphics::Resample
