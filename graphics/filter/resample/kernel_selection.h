#pragma once

#include "core/source/common/cpu_features.h"
#include "graphics/filter/resample/resample_kernels.h"

namespace Tollerwyn::Graphics::Resample {

/// The best build that may be used.
ResampleKernels selectKernels(ElementKind kind);

/// Lets the resamplers that are made from now on use only that level or, with `all`, whatever the processor has.
/// False, and nothing changes, for a level that the processor lacks.
bool setResamplerCpuLevel(CpuLevel level, bool all = false);

} // namespace Tollerwyn::Graphics::Resample
