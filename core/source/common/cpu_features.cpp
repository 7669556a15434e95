/*
 * Asks the processor once which instruction sets it has and keeps the answer for the life of the
 * process. Plane alignment follows from the same answer.
 */
#include "core/source/common/cpu_features.h"

#include <cpuid.h>

namespace Tollerwyn::Graphics {

namespace {

/// Only to be asked when the operating system uses XSAVE.
bool systemSavesAvxState()
{
    constexpr uint32_t kSseAndAvxState = 0b110;
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & kSseAndAvxState) == kSseAndAvxState;
}

uint32_t detectLevels()
{
    const auto bitIf = [](CpuLevel level, bool present) { return present ? featureBit(level) : 0; };
    unsigned a = 0, b = 0, c = 0, d = 0;
    __get_cpuid(1, &a, &b, &c, &d);
    const uint32_t levels = featureBit(CpuLevel::Plain) | bitIf(CpuLevel::Sse2, d & bit_SSE2) |
                            bitIf(CpuLevel::Ssse3, c & bit_SSSE3) | bitIf(CpuLevel::Sse41, c & bit_SSE4_1) |
                            bitIf(CpuLevel::Sse42, c & bit_SSE4_2);
    // The order matters: xgetbv is an invalid instruction unless OSXSAVE is set. Without saved YMM
    // state, AVX and AVX2 are both withheld.
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX) || !systemSavesAvxState())
        return levels;
    // This overwrites the registers of leaf 1, so the lower levels must be worked out before it.
    const bool hasAvx2 = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
    return levels | featureBit(CpuLevel::Avx) | bitIf(CpuLevel::Avx2, hasAvx2);
}

} // namespace

const CpuFeatures& cpuFeatures()
{
    static const CpuFeatures features(detectLevels());
    return features;
}

uint32_t getPlaneAlignment()
{
    return cpuFeatures().has(CpuLevel::Avx2) ? 32 : 16;
}

} // namespace Tollerwyn::Graphics
