#pragma once

#include "core/source/common/cpu_features.h"
#include "graphics/filter/resample/filter_set.h"
#include "graphics/filter/resample/resample_kernels.h"

#include <cstddef>
#include <span>

namespace Tollerwyn::Graphics::Resample {

/// Destination rows to make. A band has the whole width of the destination.
using ResampleBand = Video::Rect;

/// Scales planes of one element kind from one size to another. It does not change once made.
class PlaneResampler {
public:
    /// Fails for sizes that no table can be built for, and for packed 4:2:2 with an odd source width. The features
    /// choose the kernels' build.
    static std::optional<PlaneResampler> create(Video::Size destination, Video::Size source, ElementFormat format,
                                                FilterSet set, ResampleMode mode, CpuFeatures features);

    size_t scratchSize() const;
    bool fits(const MemPlane& destination, const MemPlane& source, const ResampleBand& band) const;
    /// The planes and the band must fit, and the scratch be large enough.
    void run(const MemPlane& destination, const MemPlane& source, std::span<std::byte> scratch,
             const ResampleBand& band) const;

private:
    PlaneResampler(ResampleState state, bool halving, CpuFeatures features);

    size_t intermediateRowBytes() const;

    ResampleState state_;
    ResampleKernels kernels_;
    bool halving_;
};

} // namespace Tollerwyn::Graphics::Resample
