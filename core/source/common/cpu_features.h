#pragma once

#include <cstdint>

namespace Tollerwyn::Graphics {

/// An instruction set that a kernel can be built for.
enum class CpuLevel : uint8_t { Plain, Sse2, Ssse3, Sse41, Sse42, Avx, Avx2 };

constexpr uint32_t featureBit(CpuLevel level)
{
    return 1u << (static_cast<uint32_t>(level) & 31);
}

/// The levels that the processor has and those that may be used, as sets of featureBit().
struct CpuFeatures {
    uint32_t detected;
    uint32_t allowed;

    explicit constexpr CpuFeatures(uint32_t flags) : detected(flags), allowed(flags) {}

    constexpr bool has(CpuLevel level) const { return (detected & allowed & featureBit(level)) != 0; }

    /// The same processor with nothing above `level` allowed.
    constexpr CpuFeatures upTo(CpuLevel level) const
    {
        CpuFeatures result = *this;
        result.allowed &= 2 * featureBit(level) - 1;
        return result;
    }
};

/// What this processor and operating system support.
const CpuFeatures& cpuFeatures();

/// The byte alignment that producers of frames give to planes and their rows.
uint32_t getPlaneAlignment();

} // namespace Tollerwyn::Graphics
