/*
 * Chooses among the AVX2, SSSE3 and plain kernels by a feature set, and keeps one shared feature
 * set that setResamplerCpuLevel replaces and resamplerCpuFeatures reads.
 */
#include "graphics/filter/resample/kernel_selection.h"

#include <atomic>

namespace Tollerwyn::Graphics::Resample {

namespace {

std::atomic<CpuFeatures>& resamplersCopy()
{
    // Made on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static std::atomic<CpuFeatures> copy{cpuFeatures()};
    return copy;
}

} // namespace

ResampleKernels chooseKernels(ElementKind kind, CpuFeatures features)
{
    if (features.has(CpuLevel::Avx2))
        return avx2Kernels(kind);
    return features.has(CpuLevel::Ssse3) ? ssse3Kernels(kind) : plainKernels(kind);
}

CpuFeatures resamplerCpuFeatures()
{
    return resamplersCopy().load();
}

bool setResamplerCpuLevel(CpuLevel level, bool all)
{
    if (all) {
        resamplersCopy() = cpuFeatures();
        return true;
    }
    if (!cpuFeatures().has(level))
        return false;
    resamplersCopy() = CpuFeatures(featureBit(level));
    return true;
}

} // namespace Tollerwyn::Graphics::Resample
