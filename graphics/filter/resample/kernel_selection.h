#pragma once

#include "core/source/common/cpu_features.h"
#include "graphics/filter/resample/resample_kernels.h"

namespace Tollerwyn::Graphics::Resample {

/// The best build of the kernels for that kind that the features allow.
ResampleKernels chooseKernels(ElementKind kind, CpuFeatures features);

} // namespace Tollerwyn::Graphics::Resample
