#pragma once

#include "core/source/common/cpu_features.h"
#include "graphics/filter/resample/resample_kernels.h"

namespace Tollerwyn::Graphics::Resample {

/// The best build of the kernels for that kind that the features allow.
ResampleKernels chooseKernels(ElementKind kind, CpuFeatures features);

/// The features that resamplers made without features of their own choose their kernels by. At first, the
/// processor's.
CpuFeatures resamplerCpuFeatures();

/// Kept for hosts; nothing in the module calls it. With `all`, the resamplers' features become the processor's again;
/// otherwise they become that one level alone, provided the processor has it. False, and nothing changes, for a level
/// that the processor lacks. Resamplers already made keep their kernels.
bool setResamplerCpuLevel(CpuLevel level, bool all = false);

} // namespace Tollerwyn::Graphics::Resample
