#include "graphics/filter/resample/kernel_selection.h"

#include <atomic>

namespace Tollerwyn::Graphics::Resample {

namespace {

constexpr uint32_t kEveryLevel = ~0u;
std::atomic<uint32_t> allowedLevels{kEveryLevel};

} // namespace

ResampleKernels selectKernels(ElementKind kind)
{
    CpuFeatures features = cpuFeatures();
    features.allowed &= allowedLevels;
    if (features.has(CpuLevel::Avx2))
        return avx2Kernels(kind);
    return features.has(CpuLevel::Ssse3) ? ssse3Kernels(kind) : plainKernels(kind);
}

bool setResamplerCpuLevel(CpuLevel level, bool all)
{
    if (!all && !cpuFeatures().has(level))
        return false;
    allowedLevels = all ? kEveryLevel : featureBit(level);
    return true;
}

} // namespace Tollerwyn::Graphics::Resample
