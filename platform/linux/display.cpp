/*
 * Reports the same usual refresh rate for any monitor that is not null, and paces by a timer at
 * the given rate.
 */
#include "platform/display.h"

namespace Tollerwyn::Platform {

std::optional<MonitorOutputInfo> findOutputForMonitor(void* monitor)
{
    if (!monitor)
        return std::nullopt;
    return MonitorOutputInfo{.refreshRate = kUsualRefreshRate};
}

std::unique_ptr<TimingSource> createTimingSource(const MonitorOutputInfo& output)
{
    return createTimerTimingSource(output.refreshRate);
}

} // namespace Tollerwyn::Platform
