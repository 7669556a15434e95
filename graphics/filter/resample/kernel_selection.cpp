#include "graphics/filter/resample/kernel_selection.h"

namespace Tollerwyn::Graphics::Resample {

ResampleKernels chooseKernels(ElementKind kind, CpuFeatures features)
{
    if (features.has(CpuLevel::Avx2))
        return avx2Kernels(kind);
    return features.has(CpuLevel::Ssse3) ? ssse3Kernels(kind) : plainKernels(kind);
}

} // namespace Tollerwyn::Graphics::Resample
