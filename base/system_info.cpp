/*
 * Collects facts about user, computer, Windows and processors from the Platform layer. SystemInfo
 * is gathered once and kept, whereas ProcessorInfo asks again in refresh() and isAvailable().
 */
#include "base/system_info.h"

#include "platform/system.h"

#include <bit>

namespace Tollerwyn {

namespace {

SystemInfo describeSystem()
{
    // Must run from newest to oldest, since the loop takes the first version the system reaches.
    // If none matches, the defaults of SystemInfo stay.
    static constexpr struct {
        SystemVersion version;
        const char* name;
    } kReleases[] = {{{10, 0}, "Windows 10"},
                     {{6, 3}, "Windows 8.1"},
                     {{6, 2}, "Windows 8"},
                     {{6, 1}, "Windows 7"},
                     {{6, 0}, "Windows Vista"}};

    SystemInfo info;
    info.userName = info.fullUserName = Platform::userName();
    info.computerName = Platform::computerName();
    for (const auto& [version, name] : kReleases) {
        if (Platform::isSystemVersionAtLeast(version.major, version.minor)) {
            info.version = version;
            info.windowsName = name;
            break;
        }
    }
    return info;
}

} // namespace

const SystemInfo& SystemInfo::get()
{
    static const SystemInfo info = describeSystem();
    return info;
}

void ProcessorInfo::refresh()
{
    systemCount = Platform::processorCount();
    availableCount = static_cast<uint32_t>(std::popcount(Platform::processAffinityMask()));
}

bool ProcessorInfo::isAvailable(int32_t index) const
{
    const auto bit = static_cast<uint32_t>(index);
    // A negative index turns into a huge unsigned number and fails the first test. The limit of 64
    // keeps the shift within the mask.
    return bit < systemCount && bit < 64 && (Platform::processAffinityMask() >> bit & 1);
}

} // namespace Tollerwyn
