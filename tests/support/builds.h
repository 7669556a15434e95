/*
 * Runs one test body against several instruction-set levels of the same kernels. The fixture takes
 * its level from the test parameter, skips the test where the processor lacks it, and otherwise
 * offers a feature set capped at that level. The value lists and the naming function serve for
 * instantiating such suites.
 */
#pragma once

#include "core/source/common/cpu_features.h"

#include <gtest/gtest.h>

#include <string>

namespace Tollerwyn::Test {

/// Runs a test once for each build of the kernels.
class EachBuild : public testing::TestWithParam<Graphics::CpuLevel> {
protected:
    void SetUp() override
    {
        if (!Graphics::cpuFeatures().has(GetParam()))
            GTEST_SKIP() << "this processor cannot run the build";
    }

    static Graphics::CpuFeatures features() { return Graphics::cpuFeatures().upTo(GetParam()); }
    /// The plain build, which the others are held against.
    static Graphics::CpuFeatures plainFeatures() { return Graphics::cpuFeatures().upTo(Graphics::CpuLevel::Plain); }

    template <class T>
    static T byBuild(T plain, T ssse3, T avx2)
    {
        // The third argument answers for whatever is neither Plain nor Ssse3, so a further level
        // added to the lists would get the avx2 value.
        return GetParam() == Graphics::CpuLevel::Plain ? plain : GetParam() == Graphics::CpuLevel::Ssse3 ? ssse3 : avx2;
    }
};

inline const auto kBuilds =
    testing::Values(Graphics::CpuLevel::Plain, Graphics::CpuLevel::Ssse3, Graphics::CpuLevel::Avx2);
inline const auto kVectorBuilds = testing::Values(Graphics::CpuLevel::Ssse3, Graphics::CpuLevel::Avx2);

inline std::string nameOfBuild(const testing::TestParamInfo<Graphics::CpuLevel>& info)
{
    return info.param == Graphics::CpuLevel::Plain   ? "Plain"
           : info.param == Graphics::CpuLevel::Ssse3 ? "Ssse3"
                                                     : "Avx2";
}

} // namespace Tollerwyn::Test
